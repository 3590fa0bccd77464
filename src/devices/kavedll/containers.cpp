// Containers, their certificates and their public keys.

#include <optional>
#include <tuple>

#include "frame.h"

using namespace otg;

namespace {

constexpr size_t kMaxName = 256;
constexpr size_t kListSize = 1024;
constexpr size_t kImportPiece = 1024;
constexpr size_t kExportPiece = 1536;

std::string_view checked_name(std::string_view name) {
    require(name.size() <= kMaxName);
    return name;
}

HCONTAINER container_handle(decltype(open_container) reach, HAPPLICATION application, std::string_view name) {
    checked_name(name);
    const auto app = object_of(application, Kind::kApplication);
    Object container = app->child(Kind::kContainer);
    container.ids = reach(*app->device(), app->ids.application, name);
    return add_handle(std::move(container));
}

size_t certificate_length(const Object& container, bool signing) {
    const size_t length = container.send(container.ids.command(Ins::kCertificateLength, signing)).u16();
    // A device without the certificate refuses the question; no certificate is empty.
    require_stated(length != 0);
    return length;
}

Bytes read_certificate(const Object& container, bool signing, size_t length) {
    Bytes certificate;
    in_pieces(length, kExportPiece, [&](size_t offset, size_t size) {
        const auto command = container.ids.command(Ins::kReadCertificate, signing).u16(offset).expect(size + 2);
        append(certificate, container.send(command).take(size));
    });
    return certificate;
}

/// The certificate that the device holds for one key; none when it says it has none.
std::optional<Bytes> stored_certificate(const Object& container, bool signing) {
    size_t length = 0;
    const uint32_t asked = result_of([&] { length = certificate_length(container, signing); });
    if (asked == SAR_CERTNOTFOUNTERR)
        return std::nullopt;
    require(asked == SAR_OK, asked);
    return read_certificate(container, signing, length);
}

void write_certificate(const Object& container, bool signing, ByteView certificate) {
    container.send(container.ids.command(Ins::kBeginCertificate).u8(signing).u32(certificate.size()));
    in_pieces(certificate.size(), kImportPiece, [&](size_t offset, size_t size) {
        container.send(container.ids.command(Ins::kWriteCertificate)
                           .u8(signing)
                           .u16(offset)
                           .len2(certificate.subspan(offset, size)));
    });
}

RSAPUBLICKEYBLOB read_rsa_public_key(Reply& reply) {
    RSAPUBLICKEYBLOB key{SGD_RSA, reply.u16()};
    require_stated(is_rsa_key_size(key.BitLen));
    put_number(key.PublicExponent, reply.take(MAX_RSA_EXPONENT_LEN));
    put_number(key.Modulus, reply.take(key.BitLen / 8));
    return key;
}

}  // namespace

uint32_t SKF_CreateContainer(HAPPLICATION hApplication, const char* szContainerName, HCONTAINER* phContainer) {
    return call({hApplication, szContainerName, phContainer},
                [&] { *phContainer = container_handle(create_container, hApplication, szContainerName); });
}

uint32_t SKF_OpenContainer(HAPPLICATION hApplication, const char* szContainerName, HCONTAINER* phContainer) {
    return call({hApplication, szContainerName, phContainer},
                [&] { *phContainer = container_handle(open_container, hApplication, szContainerName); });
}

uint32_t SKF_DeleteContainer(HAPPLICATION hApplication, const char* szContainerName) {
    return call({hApplication, szContainerName}, [&] {
        const std::string_view name = checked_name(szContainerName);
        const auto app = object_of(hApplication, Kind::kApplication);
        delete_container(*app->device(), app->ids.application, name);
    });
}

uint32_t SKF_CloseContainer(HCONTAINER hContainer) {
    return call({hContainer}, [&] {
        object_of(hContainer, Kind::kContainer);
        close_handle(hContainer);
    });
}

uint32_t SKF_EnumContainer(HAPPLICATION hApplication, char* szContainerName, uint32_t* pulSize) {
    return call({hApplication, pulSize}, [&] {
        const auto app = object_of(hApplication, Kind::kApplication);
        Reply reply = app->send(Command(Ins::kListContainers).u16(app->ids.application).expect(kListSize));
        Output(szContainerName, pulSize).put(reply.rest());
    });
}

uint32_t SKF_GetContainerType(HCONTAINER hContainer, uint32_t* pulContainerType) {
    return call({hContainer, pulContainerType}, [&] {
        const auto container = object_of(hContainer, Kind::kContainer);
        *pulContainerType = container_type(*container->device(), container->ids);
    });
}

uint32_t SKF_ImportCertificate(HCONTAINER hContainer, int32_t bSignFlag, const uint8_t* pbCert, uint32_t ulCertLen) {
    return call({hContainer, pbCert}, [&] {
        // A longer one could not be read back: its length and offsets travel in 16 bits.
        const ByteView certificate = input(pbCert, ulCertLen, limits::kCertificate);
        const auto container = object_of(hContainer, Kind::kContainer);
        const bool signing = bSignFlag != 0;
        // The device drops the old certificate as the new one begins, and may acknowledge a piece that it did not
        // store: only a certificate that reads back whole counts, and otherwise the old one is written back.
        const std::optional<Bytes> old = stored_certificate(*container, signing);
        const uint32_t written = result_of([&] {
            write_certificate(*container, signing, certificate);
            require(stored_certificate(*container, signing) == to_bytes(certificate), SAR_WRITEFILEERR);
        });
        if (written != SAR_OK && old)
            std::ignore = result_of([&] { write_certificate(*container, signing, *old); });
        require(written == SAR_OK, written);
    });
}

uint32_t SKF_ExportCertificate(HCONTAINER hContainer, int32_t bSignFlag, uint8_t* pbCert, uint32_t* pulCertLen) {
    return call({hContainer, pulCertLen}, [&] {
        const auto container = object_of(hContainer, Kind::kContainer);
        const bool signing = bSignFlag != 0;
        const size_t length = certificate_length(*container, signing);
        const Output out(pbCert, pulCertLen);
        if (out.has_room_for(length))
            out.put(read_certificate(*container, signing, length));
    });
}

uint32_t SKF_ExportPublicKey(HCONTAINER hContainer, int32_t bSignFlag, uint8_t* pbBlob, uint32_t* pulBlobLen) {
    return call({hContainer, pulBlobLen}, [&] {
        const auto container = object_of(hContainer, Kind::kContainer);
        const bool is_sm2 = container_type(*container->device(), container->ids) == kSm2Container;
        const size_t size = is_sm2 ? sizeof(ECCPUBLICKEYBLOB) : sizeof(RSAPUBLICKEYBLOB);
        const Output out(pbBlob, pulBlobLen);
        if (!out.has_room_for(size))
            return;
        Reply reply = container->send(container->ids.command(Ins::kExportPublicKey, bSignFlag != 0).expect(size));
        if (is_sm2)
            out.put(bytes_of(read_sm2_public_key(reply, reply.u32())));
        else
            out.put(bytes_of(read_rsa_public_key(reply)));
    });
}
