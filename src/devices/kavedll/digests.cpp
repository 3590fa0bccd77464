// Digests and MACs.

#include "frame.h"
#include "keycore/secure_channel.h"

using namespace otg;

namespace {

constexpr size_t kDigestPiece = 256;
constexpr size_t kMaxDigestSize = 32;
constexpr size_t kSha1Size = 20;

void feed(const Object& hash, ByteView data) {
    in_pieces(data.size(), kDigestPiece, [&](size_t offset, size_t size) {
        hash.send(Command(Ins::kDigestUpdate).bytes(data.subspan(offset, size)));
    });
}

void finish_digest(HANDLE handle, ByteView last_data, Output out) {
    const auto hash = object_of(handle, Kind::kHash);
    const size_t size = hash->algorithm == SGD_SHA1 ? kSha1Size : kMaxDigestSize;
    if (!out.has_room_for(size))
        return;
    feed(*hash, last_data);
    Reply reply = hash->send(Command(Ins::kDigestFinal).expect(sizeof(uint32_t) + kMaxDigestSize));
    require_stated(reply.u32() == size);
    out.put(reply.take(size));
}

void finish_mac(HANDLE handle, Ins instruction, ByteView data, Output out) {
    const auto mac = object_of(handle, Kind::kMac);
    if (out.has_room_for(kBlockSize))
        out.put(mac->send(mac->key_command(instruction).bytes(data).expect(kBlockSize)).take(kBlockSize));
}

}  // namespace

uint32_t SKF_DigestInit(DEVHANDLE hDev, uint32_t ulAlgID, const ECCPUBLICKEYBLOB* pPubKey, const uint8_t* pucID,
                        uint32_t ulIDLen, HANDLE* phHash) {
    return call({hDev, phHash}, [&] {
        const auto device = object_of(hDev, Kind::kDevice);
        Command command(Ins::kDigestInit, 0, static_cast<uint8_t>(ulAlgID));
        if (ulAlgID == SGD_SM3 && ulIDLen > 0)
            command.bytes(pPubKey ? sm2_key_fields(*pPubKey) : Bytes()).len4(input(pucID, ulIDLen, limits::kId));
        device->send(command);
        Object hash = device->child(Kind::kHash);
        hash.algorithm = ulAlgID;
        *phHash = add_handle(std::move(hash));
    });
}

uint32_t SKF_Digest(HANDLE hHash, const uint8_t* pbData, uint32_t ulDataLen, uint8_t* pbHashData,
                    uint32_t* pulHashLen) {
    return call({hHash, pbData, pulHashLen}, [&] {
        finish_digest(hHash, input(pbData, ulDataLen, limits::kBulk), {pbHashData, pulHashLen});
    });
}

uint32_t SKF_DigestUpdate(HANDLE hHash, const uint8_t* pbData, uint32_t ulDataLen) {
    return call({hHash, pbData},
                [&] { feed(*object_of(hHash, Kind::kHash), input(pbData, ulDataLen, limits::kBulk)); });
}

uint32_t SKF_DigestFinal(HANDLE hHash, uint8_t* pHashData, uint32_t* pulHashLen) {
    return call({hHash, pulHashLen}, [&] { finish_digest(hHash, {}, {pHashData, pulHashLen}); });
}

uint32_t SKF_MacInit(HANDLE hKey, const BLOCKCIPHERPARAM* pMacParam, HANDLE* phMac) {
    return call({hKey, pMacParam, phMac}, [&] {
        const auto key = object_of(hKey, Kind::kKey);
        key->send(key->key_command(Ins::kMacInit).u32(key->algorithm).bytes(bytes_of(*pMacParam)));
        Object mac = key->child(Kind::kMac);
        mac.key_id = key->key_id;
        *phMac = add_handle(std::move(mac));
    });
}

uint32_t SKF_Mac(HANDLE hMac, const uint8_t* pbData, uint32_t ulDataLen, uint8_t* pbMacData, uint32_t* pulMacLen) {
    return call({hMac, pbData, pulMacLen}, [&] {
        finish_mac(hMac, Ins::kMac, input(pbData, ulDataLen, limits::kBulk), {pbMacData, pulMacLen});
    });
}

uint32_t SKF_MacUpdate(HANDLE hMac, const uint8_t* pbData, uint32_t ulDataLen) {
    return call({hMac, pbData}, [&] {
        require(ulDataLen % kBlockSize == 0);
        const auto mac = object_of(hMac, Kind::kMac);
        mac->send(mac->key_command(Ins::kMacUpdate).bytes(input(pbData, ulDataLen, limits::kOneCommand)));
    });
}

uint32_t SKF_MacFinal(HANDLE hMac, uint8_t* pbMacData, uint32_t* pulMacDataLen) {
    return call({hMac, pulMacDataLen}, [&] { finish_mac(hMac, Ins::kMacFinal, {}, {pbMacData, pulMacDataLen}); });
}
