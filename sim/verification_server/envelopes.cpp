// The commands that bring something enciphered for the server's certificate.

#include <mutex>

#include "common/base64.h"
#include "common/json.h"
#include "crypto/cipher.h"
#include "crypto/rsa.h"
#include "service.h"

namespace sim {
namespace {

Json::Value object_in(ByteView text, Status otherwise) {
    const auto value = json::read(as_text(text));
    refuse_unless(value && value->isObject(), otherwise);
    return *value;
}

Bytes decoded_member(const Json::Value& object, std::string_view key) {
    return base64_decode(json::text_member(object, key));
}

/// The order goes into N.json and its document into N.pdf, for the first free N.
void file_away(const platform::Path& folder, const Json::Value& order, ByteView document) {
    static std::mutex numbering;
    const std::lock_guard lock(numbering);
    int number = 1;
    while (platform::file_exists(folder / (std::to_string(number) + ".pdf")))
        ++number;
    save(folder / (std::to_string(number) + ".json"), json::write_compact_utf8(order));
    save(folder / (std::to_string(number) + ".pdf"), document);
}

}  // namespace

void Service::check_probe(ByteView request) const {
    const Json::Value check = object_in(base64_decode(as_text(request)), kMalformedRequest);
    refuse_unless(json::text_member(check, "checktype") == "1", kMalformedRequest);
    const auto probe = crypto::rsa::decrypt(m_server.key.get(), decoded_member(check, "data"));
    refuse_unless(probe && as_text(*probe) == "ping", kWrongProbe);
}

void Service::store_submission(ByteView message) const {
    const Json::Value envelope = object_in(message, kMalformedRequest);
    refuse_unless(json::text_member(envelope, "Version") == "2", kMalformedRequest);
    refuse_unless(json::text_member(envelope, "EncCertSN") == crypto::serial_number(m_server.certificate.get()),
                  kOtherServerCertificate);

    const Bytes password =
        crypto::rsa::decrypt(m_server.key.get(), decoded_member(envelope, "EncKey")).value_or(Bytes());
    const auto plain =
        crypto::decrypt_with_leading_iv(crypto::Cipher::kDes, password, decoded_member(envelope, "EncData"));
    Json::Value order = object_in(plain.value_or(Bytes()), kEnvelopeUnreadable);

    const Json::Value& documents = json::member(order, "DataArray");
    const Bytes document = documents.isArray() ? decoded_member(documents[0], "Data") : Bytes();
    refuse_unless(!document.empty(), kMalformedRequest);
    order["DataArray"][0].removeMember("Data");
    file_away(m_authority.folder() / "submissions", order, document);
}

}  // namespace sim
