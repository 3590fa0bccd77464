// The life of a QLInterface, and what it tells about its current certificate.

#include "certlib/pin_dialog.h"
#include "common/app_config.h"
#include "platform/text.h"
#include "state.h"

using namespace ql;

namespace {

void open_log() {
    // The configuration is read only while no log is open; otherwise CachePath keeps its default
    // value.
    AppConfig config;
    if (!QZLog::current() && config.load())
        config.read_values();
    open_module_log("QuillorCtrl.log", config.CachePath);
}

}  // namespace

// Creates the library on first use. A library that cannot be bound is logged, not thrown, and the
// object is still handed out; as m_library is then set, later calls do not try to bind again.
ZRQUtil& QLInterface::State::library() {
    if (!m_library) {
        const CSofLibrary& binder = m_library.emplace().library();
        if (!binder.bound())
            QZ_LOG(kError) << "cannot use " << binder.path() << ' ' << binder.missing_function();
        m_library->set_pin_source(ask_for_pin);
    }
    return *m_library;
}

// The authorities are read from the configuration once and then kept, so a later change to it goes
// unnoticed while m_authorities is set.
const crypto::Authorities& QLInterface::State::authorities() {
    if (!m_authorities)
        m_authorities = crypto::Authorities::configured();
    return *m_authorities;
}

// Picks the signer on first use and keeps it, since signers carry state from acquiring the
// certificate to signing. The engine must not be null here. An engine with its key in the pad
// takes precedence over `hand`. The key signer holds a reference to the library, which therefore
// has to outlive it.
Signer& QLInterface::State::signer() {
    if (m_signer)
        return *m_signer;
    if (engine->key_in_pad)
        m_signer = make_pad_signer();
    else
        m_signer = hand ? make_event_signer(engine->key_type) : make_key_signer(library());
    return *m_signer;
}

// The view points into `certificate` and is stale once that is replaced.
ByteView QLInterface::State::current_certificate() const {
    require(!certificate.empty(), kNoCertificate, "there is no current certificate");
    return certificate;
}

int64_t QLInterface::State::validity(zrq::CertItem item) {
    const auto seconds = library().certificate_time(current_certificate(), item);
    require(seconds.has_value(), kNoValidity, "cannot read the certificate's validity");
    return *seconds;
}

// A missing or unreadable certificate and one without the extension alike give an empty text,
// which get_cert_oid_data() reports as kNoEvidence.
std::string QLInterface::State::certified_evidence() const {
    const crypto::Certificate parsed = crypto::certificate_from_der(certificate);
    return parsed ? crypto::extension_text(parsed.get(), kEvidenceOid).value_or("") : "";
}

uint32_t QLInterface::State::hand_out(ByteView bytes, Code if_empty, char*& data, int& length) {
    // Cleared before anything can fail, so a caller that ignores the result finds null and 0.
    data = nullptr;
    length = 0;
    // Without an engine the empty test is passed over, leaving the result to run().
    if (engine && bytes.empty())
        return if_empty;
    return run("hand_out", [&] {
        // Copying into m_output lets callers pass temporaries, such as converted texts, but ends
        // the life of the pointer handed out before.
        m_output = as_text(bytes);
        data = m_output.data();
        length = static_cast<int>(m_output.size());
    });
}

QLInterface::QLInterface(const bool& hand, const SIG_ALG& sig_alg, const int& msg_fmt)
    : m_state(std::make_unique<State>()) {
    open_log();
    m_state->engine = QLEngine::of(sig_alg);
    m_state->hand = hand;
    m_state->pkcs7 = msg_fmt != MSG_FMT_PKCS1;
    // A constructor has no result to return, so the unknown algorithm is logged and the engine
    // stays null for later calls to find.
    if (!m_state->engine)
        QZ_LOG(kError) << "wrong sig alg, sigAlg = " << sig_alg;
}

QLInterface::~QLInterface() = default;

uint32_t QLInterface::get_der_cert(char*& certificate, int& length) {
    return m_state->hand_out(m_state->certificate, kNoCertificate, certificate, length);
}

uint32_t QLInterface::set_der_cert(const char* certificate, const int& length) {
    return m_state->run(__func__, [&] {
        m_state->certificate = to_bytes(input(certificate, length));
        // These came with an earlier PKCS#7 and must not help to build a chain for the new
        // certificate.
        m_state->carried_certificates.clear();
        // Called for its check alone: an empty input has already replaced the old certificate and
        // now ends in kNoCertificate.
        m_state->current_certificate();
    });
}

uint32_t QLInterface::get_cert_valid_start(int64_t& seconds) {
    // When the validity cannot be read, the lambda throws before the assignment and `seconds`
    // keeps its old value.
    return m_state->run(__func__, [&] { seconds = m_state->validity(zrq::kCertValidFrom); });
}

uint32_t QLInterface::get_cert_valid_end(int64_t& seconds) {
    return m_state->run(__func__, [&] { seconds = m_state->validity(zrq::kCertValidUntil); });
}

uint32_t QLInterface::get_singer_by_cert(char*& name, int& length) {
    const auto text = m_state->library().certificate_info(m_state->certificate, zrq::kCertSubjectName);
    return m_state->hand_out(platform::to_gbk(text.value_or("")), kNoSignerName, name, length);
}

uint32_t QLInterface::get_userid_by_cert(char*& user_id, int& length) {
    const auto text = m_state->library().certificate_entity(m_state->certificate);
    return m_state->hand_out(platform::to_gbk(text.value_or("")), kNoUserId, user_id, length);
}

uint32_t QLInterface::get_cert_oid_data(char*& json, int& length) {
    return m_state->hand_out(platform::to_gbk(m_state->certified_evidence()), kNoEvidence, json, length);
}
