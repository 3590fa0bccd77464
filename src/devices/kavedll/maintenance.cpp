// Device authentication, and the commands with which a device is made ready and checked.

#include "frame.h"
#include "keycore/secure_channel.h"
#include "platform/file.h"
#include "platform/text.h"

using namespace otg;

namespace {

constexpr uint32_t kAuthenticationFailed = 1;
constexpr size_t kRandomPiece = 256;
constexpr size_t kCdBlockSize = 2048;
constexpr size_t kMaxCdBlocks = 0x10000;
constexpr size_t kChipSerialSize = 32;
constexpr uint8_t kSelfTest = 2;
constexpr uint8_t kSm4Key = 2;

void complete_init_block(std::span<uint8_t, DEV_INIT_BLOCK_SIZE> block, ByteView channel_key) {
    constexpr size_t kChannelKeyOffset = 194;
    const uint8_t one[] = {1, 0};
    std::ranges::copy(one, block.first<2>().begin());
    std::ranges::copy(channel_key, block.subspan<kChannelKeyOffset>().begin());
    std::ranges::copy(one, block.last<2>().begin());
}

}  // namespace

uint32_t SKF_DevAuth(DEVHANDLE hDev, const uint8_t* pbAuthData, uint32_t ulLen) {
    return call({hDev, pbAuthData}, [&] {
        require(ulLen > 0 && ulLen % kBlockSize == 0);
        const auto send = [&] { APDU_DevAuth(*object_of(hDev, Kind::kDevice)->device(), {pbAuthData, kBlockSize}); };
        require(result_of(send) == SAR_OK, kAuthenticationFailed);
    });
}

int32_t ExterAuth(DEVHANDLE hDev, const uint8_t* pbKey) {
    const uint32_t result = call({hDev}, [&] {
        const SecretBytes key = pbKey ? SecretBytes(input(pbKey, kBlockSize, kBlockSize)) : default_auth_key();
        authenticate(*object_of(hDev, Kind::kDevice)->device(), key.view());
    });
    return result == SAR_OK;
}

uint32_t SKF_ChangeDevAuthKey(DEVHANDLE hDev, const uint8_t* pbKeyValue, uint32_t ulKeyLen) {
    return call({hDev, pbKeyValue}, [&] {
        const auto command =
            Command(Ins::kChangeAuthKey, 0, kSm4Key).u16(0).field(input(pbKeyValue, ulKeyLen, kBlockSize), kBlockSize);
        object_of(hDev, Kind::kDevice)->device()->APDUInterfaceEx(command, default_auth_key());
    });
}

uint32_t DevInit(DEVHANDLE hDev, uint8_t* pbBlock) {
    return call({hDev, pbBlock}, [&] {
        const SecretBytes key = initial_channel_key();
        complete_init_block(std::span<uint8_t, DEV_INIT_BLOCK_SIZE>(pbBlock, DEV_INIT_BLOCK_SIZE), key.view());
        const auto command =
            Command(Ins::kInitialiseDevice).u16(0).bytes(input(pbBlock, DEV_INIT_BLOCK_SIZE, DEV_INIT_BLOCK_SIZE));
        object_of(hDev, Kind::kDevice)->device()->APDUInterfaceEx(command, key);
    });
}

uint32_t SKF_FormatCD(DEVHANDLE hDev, const char* szFilePath) {
    return call({hDev, szFilePath}, [&] {
        const auto device = object_of(hDev, Kind::kDevice);
        const auto image = platform::read_file(platform::native_path(szFilePath));
        require(image.has_value(), SAR_FAIL);
        require(image->size() <= kMaxCdBlocks * kCdBlockSize, SAR_NO_ROOM);
        in_pieces(image->size(), kCdBlockSize, [&](size_t offset, size_t size) {
            device->send(Command::numbered(Ins::kWriteCdBlock, static_cast<uint16_t>(offset / kCdBlockSize))
                             .field(ByteView(*image).subspan(offset, size), kCdBlockSize));
        });
    });
}

uint32_t SKF_GenRandom(DEVHANDLE hDev, uint8_t* pbRandom, uint32_t ulRandomLen) {
    return call({hDev, pbRandom}, [&] {
        require(ulRandomLen <= limits::kRandom);
        const auto device = object_of(hDev, Kind::kDevice)->device();
        in_pieces(ulRandomLen, kRandomPiece, [&](size_t offset, size_t size) {
            std::ranges::copy(device->APDU_GenRandom(size), pbRandom + offset);
        });
    });
}

uint32_t KAVE_RandXN(DEVHANDLE hDev, uint32_t ulCount) {
    return call({hDev}, [&] {
        require(std::in_range<uint16_t>(ulCount));
        send_to_device(hDev, Command(Ins::kRandomXN).field({}, ulCount));
    });
}

uint32_t KAVE_GenPrime(DEVHANDLE hDev, uint8_t* pbPrime, uint32_t ulLen) {
    return call({hDev, pbPrime}, [&] {
        std::ranges::copy(send_to_device(hDev, Command(Ins::kGeneratePrime).expect(ulLen)).take(ulLen), pbPrime);
    });
}

uint32_t KAVE_Clear(DEVHANDLE hDev, uint8_t p1) {
    return call({hDev}, [&] { send_to_device(hDev, Command(Ins::kClear, p1)); });
}

uint32_t KV_TestAlg(DEVHANDLE hDev) {
    return hDev ? call({}, [&] { send_to_device(hDev, Command(Ins::kChip, 0, kSelfTest)); }) : SAR_FAIL;
}

uint32_t KV_ReadChipSN(DEVHANDLE hDev, uint8_t* pbSerial) {
    if (!hDev)
        return SAR_FAIL;
    return call({pbSerial}, [&] {
        std::ranges::copy(send_to_device(hDev, Command(Ins::kChip).expect(kChipSerialSize)).rest(), pbSerial);
    });
}

uint32_t SMS4_ENC(const uint8_t* pbKey, const uint8_t* pbInput, uint8_t* pbOutput, uint32_t ulLen) {
    constexpr uint32_t kNotWholeBlocks = 255;
    return result_of([&] {
        require(pbKey && pbOutput);
        Bytes blocks = to_bytes(input(pbInput, ulLen, limits::kBulk));
        require(encrypt_blocks({pbKey, kBlockSize}, blocks), kNotWholeBlocks);
        std::ranges::copy(blocks, pbOutput);
    });
}
