// Session keys and their ciphers. The device chains the blocks; padding is done here.

#include "frame.h"
#include "keycore/secure_channel.h"

using namespace otg;

namespace {

constexpr size_t kPiece = 1024;

size_t whole_blocks(size_t size) {
    return size - size % kBlockSize;
}

SecretBytes padded(ByteView data) {
    const size_t count = kBlockSize - data.size() % kBlockSize;
    return SecretBytes(concat({data, Bytes(count, static_cast<uint8_t>(count))}));
}

ByteView unpadded(ByteView data) {
    const uint8_t count = data.empty() ? 0 : data.back();
    require(count >= 1 && count <= kBlockSize && std::ranges::count(data.last(count), count) == count,
            SAR_DECRYPTPADERR);
    return data.first(data.size() - count);
}

SecretBytes run_blocks(const Object& key, Ins instruction, ByteView blocks) {
    Bytes result;
    result.reserve(blocks.size());
    in_pieces(blocks.size(), kPiece, [&](size_t offset, size_t size) {
        append(result,
               key.send(key.key_command(instruction).bytes(blocks.subspan(offset, size)).expect(size)).take(size));
    });
    return SecretBytes(std::move(result));
}

void begin(HANDLE handle, Ins instruction, const BLOCKCIPHERPARAM& parameters) {
    const auto key = object_of(handle, Kind::kKey);
    key->send(key->key_command(instruction).u32(key->algorithm).bytes(bytes_of(parameters)));
    key->cipher = {.padded = parameters.PaddingType != 0};
}

}  // namespace

uint32_t SKF_ImportSessionKey(HCONTAINER hContainer, uint32_t ulAlgId, const uint8_t* pbWrapedData,
                              uint32_t ulWrapedLen, HANDLE* phKey) {
    return call({hContainer, pbWrapedData, phKey}, [&] {
        const auto container = object_of(hContainer, Kind::kContainer);
        Reply reply = container->send(container->ids.command(Ins::kImportSessionKey)
                                          .u32(ulAlgId)
                                          .len4(input(pbWrapedData, ulWrapedLen, limits::kRsaBlock))
                                          .expect(2));
        *phKey = add_session_key(*container, ulAlgId, reply.u16());
    });
}

uint32_t SKF_SetSymmKey(DEVHANDLE hDev, const uint8_t* pbKey, uint32_t ulAlgID, HANDLE* phKey) {
    return call({hDev, pbKey, phKey}, [&] {
        const auto device = object_of(hDev, Kind::kDevice);
        Reply reply = device->send(Command(Ins::kSetSessionKey).bytes({pbKey, kBlockSize}).u32(ulAlgID).expect(2));
        *phKey = add_session_key(*device, ulAlgID, reply.u16());
    });
}

uint32_t SKF_CloseHandle(HANDLE hHandle) {
    return call({hHandle}, [&] {
        const auto object = object_of(hHandle);
        require(object && object->kind != Kind::kDevice && object->kind != Kind::kApplication &&
                    object->kind != Kind::kContainer,
                SAR_INVALIDHANDLEERR);
        close_handle(hHandle);
        object->send(object->key_command(Ins::kCloseKey));
    });
}

uint32_t SKF_EncryptInit(HANDLE hKey, BLOCKCIPHERPARAM EncryptParam) {
    return call({hKey}, [&] { begin(hKey, Ins::kEncryptInit, EncryptParam); });
}

uint32_t SKF_Encrypt(HANDLE hKey, const uint8_t* pbData, uint32_t ulDataLen, uint8_t* pbEncryptedData,
                     uint32_t* pulEncryptedLen) {
    return call({hKey, pbData, pulEncryptedLen}, [&] {
        const auto key = object_of(hKey, Kind::kKey);
        const ByteView data = input(pbData, ulDataLen, limits::kBulk);
        const SecretBytes blocks = key->cipher.padded ? padded(data) : SecretBytes(data);
        require(blocks.size() % kBlockSize == 0);
        const Output out(pbEncryptedData, pulEncryptedLen);
        if (!out.has_room_for(blocks.size()))
            return;
        out.put(run_blocks(*key, Ins::kEncrypt, blocks.view()).view());
        key->cipher = {};
    });
}

uint32_t SKF_EncryptUpdate(HANDLE hKey, const uint8_t* pbData, uint32_t ulDataLen, uint8_t* pbEncryptedData,
                           uint32_t* pulEncryptedLen) {
    return call({hKey, pbData, pulEncryptedLen}, [&] {
        const auto key = object_of(hKey, Kind::kKey);
        require(key->cipher.padded || ulDataLen % kBlockSize == 0, SAR_FAIL);
        const SecretBytes data(concat({key->cipher.held.view(), input(pbData, ulDataLen, limits::kBulk)}));
        const ByteView blocks = data.view().first(whole_blocks(data.size()));
        const Output out(pbEncryptedData, pulEncryptedLen);
        if (!out.has_room_for(blocks.size()))
            return;
        out.put(run_blocks(*key, Ins::kEncrypt, blocks).view());
        key->cipher.held = SecretBytes(data.view().subspan(blocks.size()));
    });
}

uint32_t SKF_EncryptFinal(HANDLE hKey, uint8_t* pbEncryptedData, uint32_t* pulEncryptedDataLen) {
    return call({hKey, pulEncryptedDataLen}, [&] {
        const auto key = object_of(hKey, Kind::kKey);
        const SecretBytes block = key->cipher.padded ? padded(key->cipher.held.view()) : SecretBytes();
        const Output out(pbEncryptedData, pulEncryptedDataLen);
        if (!out.has_room_for(block.size()))
            return;
        Reply reply = key->send(key->key_command(Ins::kEncryptFinal).bytes(block.view()).expect(block.size()));
        out.put(reply.take(block.size()));
        key->cipher = {};
    });
}

uint32_t SKF_DecryptInit(HANDLE hKey, BLOCKCIPHERPARAM DecryptParam) {
    return call({hKey}, [&] { begin(hKey, Ins::kDecryptInit, DecryptParam); });
}

uint32_t SKF_Decrypt(HANDLE hKey, const uint8_t* pbEncryptedData, uint32_t ulEncryptedLen, uint8_t* pbData,
                     uint32_t* pulDataLen) {
    return call({hKey, pbEncryptedData, pulDataLen}, [&] {
        const ByteView data = input(pbEncryptedData, ulEncryptedLen, limits::kBulk);
        const auto key = object_of(hKey, Kind::kKey);
        require(ulEncryptedLen % kBlockSize == 0, SAR_FAIL);
        // A buffer that is smaller than the input is given its chance only if the padding could make up for that.
        const bool may_fit = pbData && key->cipher.padded && size_t{*pulDataLen} + kBlockSize >= ulEncryptedLen;
        const Output out(pbData, pulDataLen);
        if (!may_fit && !out.has_room_for(ulEncryptedLen))
            return;
        const SecretBytes plain = run_blocks(*key, Ins::kDecrypt, data);
        out.put(key->cipher.padded ? unpadded(plain.view()) : plain.view());
    });
}

uint32_t SKF_DecryptUpdate(HANDLE hKey, const uint8_t* pbEncryptedData, uint32_t ulEncryptedLen, uint8_t* pbData,
                           uint32_t* pulDataLen) {
    return call({hKey, pbEncryptedData, pulDataLen}, [&] {
        const ByteView data = input(pbEncryptedData, ulEncryptedLen, limits::kBulk);
        require(ulEncryptedLen % kBlockSize == 0);
        const auto key = object_of(hKey, Kind::kKey);
        const size_t total = key->cipher.held.size() + ulEncryptedLen;
        const size_t released = key->cipher.padded ? total - std::min(total, kBlockSize) : total;
        const Output out(pbData, pulDataLen);
        if (!out.has_room_for(released))
            return;
        const SecretBytes fresh = run_blocks(*key, Ins::kDecrypt, data);
        const SecretBytes plain(concat({key->cipher.held.view(), fresh.view()}));
        out.put(plain.view().first(released));
        key->cipher.held = SecretBytes(plain.view().subspan(released));
    });
}

uint32_t SKF_DecryptFinal(HANDLE hKey, uint8_t* pbDecryptedData, uint32_t* pulDecryptedDataLen) {
    return call({hKey, pulDecryptedDataLen}, [&] {
        const auto key = object_of(hKey, Kind::kKey);
        const SecretBytes tail(key->cipher.padded ? unpadded(key->cipher.held.view()) : ByteView());
        const Output out(pbDecryptedData, pulDecryptedDataLen);
        if (!out.has_room_for(tail.size()))
            return;
        key->send(key->key_command(Ins::kDecryptFinal));
        out.put(tail.view());
        key->cipher = {};
    });
}
