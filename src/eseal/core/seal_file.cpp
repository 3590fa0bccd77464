/*
 * Cuts seal files into header, picture, certificate and signature, and puts the pieces together
 * again. A second layout, the kept copy, leaves out the picture, which the caller must then
 * supply. Both parsers share a cutter that remembers its first failure, so they check it once at
 * the end. The header is a view into the parsed bytes, which must therefore outlive the ESealFile.
 */
#include "eseal/seal_file.h"

#include "common/base64.h"
#include "platform/text.h"

namespace eseal {
namespace {

constexpr size_t kIdOffset = 4;
constexpr size_t kPictureSizeOffset = 12;
constexpr size_t kPermissionOffset = 28;
constexpr size_t kNameOffset = 56;
constexpr size_t kServiceUrlOffset = 126;

/// "数据%" in GBK.
constexpr std::string_view kStampMarker = "\xCA\xFD\xBE\xDD%";

/// Takes pieces off the front of some bytes. After one that is not there, it is no longer `intact`.
class Cutter {
public:
    explicit Cutter(ByteView bytes) : m_rest(bytes) {}

    ByteView take(size_t size) {
        // Once a piece did not fit, later takes fail too, even of size zero, so a wrong length
        // cannot shift the pieces behind it unnoticed.
        m_intact = m_intact && size <= m_rest.size();
        if (!m_intact)
            return {};
        const ByteView piece = m_rest.first(size);
        m_rest = m_rest.subspan(size);
        return piece;
    }

    uint32_t take_number() {
        const ByteView bytes = take(sizeof(uint32_t));
        return m_intact ? load_le<uint32_t>(bytes) : 0;
    }

    bool intact() const { return m_intact; }

private:
    ByteView m_rest;
    bool m_intact = true;
};

uint32_t picture_size(ByteView header) {
    // The header is empty when the file was too short for it. Reading the size at offset 12 would
    // then run past the end.
    return header.empty() ? 0 : load_le<uint32_t>(header.subspan(kPictureSizeOffset));
}

std::string_view up_to_zero(ByteView bytes) {
    const std::string_view text = as_text(bytes);
    // Without a zero byte, find gives npos and the whole text is returned.
    return text.substr(0, text.find('\0'));
}

Bytes size_of(ByteView bytes) {
    Bytes number;
    append_le<uint32_t>(number, static_cast<uint32_t>(bytes.size()));
    return number;
}

}  // namespace

bool ESealFile::has_magic(ByteView file) {
    return as_text(file).starts_with("ES");
}

std::optional<ESealFile> ESealFile::parse(ByteView file) {
    Cutter cutter(file);
    ESealFile seal;
    seal.header = cutter.take(kHeaderSize);
    seal.picture = cutter.take(picture_size(seal.header));
    // The signature's size stands before the certificate's, but the certificate's bytes come
    // first. With sizes 256 and 1000, the next 1000 bytes are the certificate and the 256 after
    // them the signature.
    const uint32_t signature_size = cutter.take_number();
    seal.certificate = cutter.take(cutter.take_number());
    seal.signature = cutter.take(signature_size);
    return cutter.intact() ? std::optional(seal) : std::nullopt;
}

std::optional<ESealFile> ESealFile::from_kept_copy(ByteView copy, ByteView picture) {
    Cutter cutter(copy);
    ESealFile seal;
    seal.header = cutter.take(kHeaderSize);
    seal.picture = picture;
    // This layout repeats each size directly before its piece, so the leading pair is skipped.
    cutter.take(2 * sizeof(uint32_t));
    seal.certificate = cutter.take(cutter.take_number());
    seal.signature = cutter.take(cutter.take_number());
    // The picture comes from elsewhere, so its length must equal the size in the kept header.
    return cutter.intact() && picture_size(seal.header) == picture.size() ? std::optional(seal) : std::nullopt;
}

SealIdentity ESealFile::identity() const {
    // The id is read as signed: four bytes of FF give "-1".
    return {
        .id = std::to_string(static_cast<int32_t>(load_le<uint32_t>(header.subspan(kIdOffset)))),
        .name = platform::from_gbk(up_to_zero(header.subspan(kNameOffset))),
        .service_url = platform::from_gbk(up_to_zero(header.subspan(kServiceUrlOffset))),
        .permission = header[kPermissionOffset],
    };
}

std::string ESealFile::signed_text() const {
    return base64_encode(concat({header, picture}));
}

Bytes ESealFile::bytes() const {
    return concat({header, picture, size_of(signature), size_of(certificate), certificate, signature});
}

Bytes ESealFile::kept_copy() const {
    const Bytes signature_size = size_of(signature);
    const Bytes certificate_size = size_of(certificate);
    // Must keep the order from_kept_copy reads: two sizes to skip, then each piece behind its own
    // size.
    return concat({header, signature_size, certificate_size, certificate_size, certificate, signature_size, signature});
}

std::optional<StampFile> StampFile::parse(ByteView file) {
    const size_t marker = up_to_zero(file).find(kStampMarker);
    // The marker must have something before it. With two bytes in front, the five-byte marker ends
    // at offset 7, where the stamp's data begins.
    if (marker == 0 || marker == std::string_view::npos)
        return std::nullopt;
    return StampFile{file.subspan(marker + kStampMarker.size())};
}

}  // namespace eseal
