// Containers, their certificates and their public keys.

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
        require(std::in_range<uint16_t>(ulCertLen));
        const auto container = object_of(hContainer, Kind::kContainer);
        const bool signing = bSignFlag != 0;
        container->send(container->ids.command(Ins::kBeginCertificate).u8(signing).u32(ulCertLen));
        in_pieces(ulCertLen, kImportPiece, [&](size_t offset, size_t size) {
            container->send(
                container->ids.command(Ins::kWriteCertificate).u8(signing).u16(offset).len2({pbCert + offset, size}));
        });
    });
}

uint32_t SKF_ExportCertificate(HCONTAINER hContainer, int32_t bSignFlag, uint8_t* pbCert, uint32_t* pulCertLen) {
    return call({hContainer, pulCertLen}, [&] {
        const auto container = object_of(hContainer, Kind::kContainer);
        const bool signing = bSignFlag != 0;
        const size_t length = container->send(container->ids.command(Ins::kCertificateLength, signing)).u16();
        // A device without the certificate refuses the question; no certificate is empty.
        require_stated(length != 0);
        const Output out(pbCert, pulCertLen);
        if (!out.has_room_for(length))
            return;
        Bytes certificate;
        in_pieces(length, kExportPiece, [&](size_t offset, size_t size) {
            const auto command = container->ids.command(Ins::kReadCertificate, signing).u16(offset).expect(size + 2);
            append(certificate, container->send(command).take(size));
        });
        out.put(certificate);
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
