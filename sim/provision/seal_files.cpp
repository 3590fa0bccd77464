#include "seal_files.h"

#include "common/base64.h"
#include "crypto/signature.h"
#include "crypto/sm2.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace sim {
namespace {

constexpr size_t kHeaderSize = 328;

/// Appends a text that has to end, with its zero, before `end`.
void append_text(Bytes& header, const std::string& text, size_t end) {
    append(header, platform::to_gbk(text));
    require(header.size() < end, "too long for a seal file: " + text);
    header.resize(end);
}

Bytes header_for(const SealOrder& order) {
    Bytes header = {'E', 'S', 0, 0};
    append_le<uint32_t>(header, static_cast<uint32_t>(order.id));
    header.resize(12);
    append_le<uint32_t>(header, static_cast<uint32_t>(order.picture.size()));
    header.resize(28);
    header.push_back(order.permission);
    header.resize(56);
    append_text(header, order.name, 126);
    append_text(header, order.service_url, kHeaderSize);
    return header;
}

}  // namespace

Bytes eseal_file(const SealOrder& order, const Authority& authority) {
    const crypto::Key maker = crypto::sm2::generate();
    const int64_t now = platform::system_clock().now();
    const Bytes certificate = crypto::certificate_der(
        authority.issue({Purpose::kSigning, "试用制章员", maker.get(), now - kDay, now + kTenYears}).get());

    Bytes file = concat({header_for(order), order.picture});
    const Bytes digest = crypto::digest_to_sign(maker.get(), base64_encode(file), crypto::Hash::kSha256);
    const auto signature = crypto::sign_digest(maker.get(), digest);
    require(signature.has_value(), "cannot sign the seal");

    append_le<uint32_t>(file, static_cast<uint32_t>(signature->size()));
    append_le<uint32_t>(file, static_cast<uint32_t>(certificate.size()));
    return concat({file, certificate, *signature});
}

Bytes stamp_file(const SealOrder& order) {
    return concat({platform::to_gbk(order.name + "印章数据%"), order.picture});
}

std::string holder_of(const platform::Path& key_folder) {
    const auto found =
        crypto::certificates_from_pem(platform::read_file(key_folder / "certificate.pem").value_or(Bytes()));
    require(!found.empty(), key_folder.native() + " is no key");
    return crypto::name_part(X509_get_subject_name(found.front().get()), NID_commonName).value_or("");
}

}  // namespace sim
