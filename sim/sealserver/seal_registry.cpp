/*
 * Answers each call from text files below one folder and keeps no state in memory, so what
 * CertUpdate and EsealLog write there is what later calls can read. The answer method checks
 * parameter names through Call::expect, looks values up with line_of and wraps them with the reply
 * functions. The first line of the file "fault" bends the answers: "nil" blanks the value, and
 * "refuse" turns down a CertUpdate.
 */
#include "seal_registry.h"

#include "common/base64.h"
#include "crypto/signature.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "sim/authority.h"

namespace sim {
namespace {

// Also what a seal without a file counts as, so log_sealing refuses a seal in either case.
constexpr char kUnknownSeal[] = "0";
constexpr char kValid[] = "2";
constexpr char kCertificateRenewed[] = "7";

/// Outside text becomes one harmless file name.
platform::Path entry(const char* kind, const std::string& name) {
    return platform::Path(kind) / platform::percent_encode(name);
}

std::string present_time() {
    return platform::readable_time_text(platform::local_time(platform::system_clock().now()));
}

}  // namespace

std::optional<std::string> SealRegistry::line_of(const platform::Path& file, size_t index) const {
    // A file that cannot be read counts as empty text, so it gives nothing at any index.
    const auto lines = platform::split(as_text(platform::read_file(m_folder / file).value_or(Bytes())), "\n");
    return index < lines.size() && !lines[index].empty() ? std::optional(lines[index]) : std::nullopt;
}

std::string SealRegistry::state_of(const std::string& seal_id) const {
    return line_of(entry("seals", seal_id)).value_or(kUnknownSeal);
}

std::string SealRegistry::answer(const Call& call) const {
    // The value is worked out before it is dropped, so under "nil" a CertUpdate or EsealLog still
    // changes the folder.
    const bool nil = line_of("fault") == "nil";
    const auto reply = [&](const std::string& value) {
        return string_reply(call.operation, nil ? std::nullopt : std::optional(value));
    };
    if (call.operation == "HelloWorld")
        return reply("Hello, " + call.expect({"name"})[0]);
    if (call.operation == "CertValidity")
        return reply(line_of(entry("containers", call.expect({"cert_container_name"})[0])).value_or("1"));
    if (call.operation == "EsealValidity") {
        const std::string id = call.expect({"eseal_id", "cert_container_name", "oper_type"})[0];
        return state_reply(nil ? std::nullopt : std::optional(state_of(id)), line_of(entry("seals", id), 1),
                           line_of("time").value_or(present_time()));
    }
    if (call.operation == "CertUpdate") {
        const auto given = call.expect({"eseal_id", "cert_container_name", "cert_cert", "cert_sign"});
        // The fault is tested first, so a refused call never reaches take_certificate and changes
        // no file.
        return reply(line_of("fault") != "refuse" && take_certificate(given[0], given[1], given[2], given[3]) ? "1"
                                                                                                              : "0");
    }
    if (call.operation == "EsealLog") {
        const auto given = call.expect({"eseal_id", "operate_time", "operate_describe"});
        return reply(log_sealing(given[0], given[1], given[2]) ? "1" : "0");
    }
    throw std::invalid_argument("no operation " + call.operation);
}

// The seal must be in state 7 and the signature must verify with the key in the new certificate;
// nothing is written before both hold. Success saves state 2, so repeating the call gives "0"
// until the seal's file says 7 again.
bool SealRegistry::take_certificate(const std::string& seal_id, const std::string& container,
                                    const std::string& certificate, const std::string& signature) const {
    const crypto::Certificate renewed = crypto::certificate_from_der(base64_decode(certificate));
    if (state_of(seal_id) != kCertificateRenewed || !renewed)
        return false;
    EVP_PKEY* key = X509_get0_pubkey(renewed.get());
    // The signature covers the container name in GBK, so one made over the UTF-8 bytes of a
    // Chinese name does not verify.
    const Bytes digest = crypto::digest_to_sign(key, platform::to_gbk(container), crypto::Hash::kSha256);
    if (!crypto::verify_digest(key, digest, base64_decode(signature)))
        return false;
    save(m_folder / entry("certificates", seal_id), crypto::certificate_pem(renewed.get()));
    save(m_folder / entry("seals", seal_id), kValid);
    return true;
}

bool SealRegistry::log_sealing(const std::string& seal_id, const std::string& time,
                               const std::string& description) const {
    if (state_of(seal_id) == kUnknownSeal)
        return false;
    const platform::Descriptor log = platform::open_log_file(m_folder / "sealings.log");
    const std::string line = seal_id + '\t' + time + '\t' + description + '\n';
    return log && platform::write_all(log.get(), line) == platform::IoResult::kDone;
}

}  // namespace sim
