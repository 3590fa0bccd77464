#include "common/base64.h"
#include "seal_kit_impl.h"

using namespace pdfseal;

namespace {

unsigned readCertContent(std::string_view name, std::string& certificate) {
    const PDFSigTraceScope trace("PDFPrefetchImpl::readCertContent");
    const std::string path = path_from_caller(name);
    const std::optional<Bytes> content = platform::read_file(path);
    if (!content || content->empty()) {
        refused(content ? "Cert file is empty!" : "Cannot open cert file", "certName", path);
        return failure(kCannotReadCertificate, "sCert", path);
    }
    certificate = to_text(*content);
    return kOk;
}

unsigned decode_certificate(std::string_view base64, std::string& certificate) {
    const Bytes der = base64_decode(base64);
    if (der.empty()) {
        refused("Cert content base64 decoder failed");
        return failure(kBadCertificateBase64);
    }
    certificate = to_text(der);
    return kOk;
}

/// The same picture in both slots is one stamp, and is written into a document once.
unsigned fill_or_share(StampSlot& slot, const StampSlot& other_slot, std::string_view input) {
    if (!other_slot || other_slot->gifName != input)
        return fill_stamp_slot(slot, input);
    slot = other_slot;
    return kOk;
}

}  // namespace

unsigned pdfseal::fill_stamp_slot(StampSlot& slot, std::string_view input) {
    if (input.empty())
        return failure(kCannotReadStamp);
    return guarded([&]() -> unsigned {
        if (!slot)
            slot = PDFSigStamp::loadImage(input);
        return slot ? unsigned{kOk} : failure(kBadStamp);
    });
}

PDFPrefetch::PDFPrefetch() : m_impl(std::make_shared<PDFPrefetchImpl>()) {}

unsigned PDFPrefetch::prefetchCert(const char* data, const int& len) {
    const std::string_view text = given(data, len);
    if (text.empty())
        return failure(kNoCertificate, "len", len);
    const bool is_file_name = text.find('.') != std::string_view::npos;
    return guarded([&] { return (is_file_name ? readCertContent : decode_certificate)(text, m_impl->certificate); });
}

unsigned PDFPrefetch::setPublicKey(const char* b64, const int& len) {
    if (given(b64, len).empty())
        return failure(kBadPublicKey, "len", len);
    m_impl->public_key = given(b64, len);
    return kOk;
}

unsigned PDFPrefetch::setDigSigAlg(const DIG_ALG& digAlg, const SIG_ALG& sigAlg) {
    if (digAlg < DIG_ALG_SHA1 || digAlg > DIG_ALG_SM3)
        return failure(kBadDigAlg, "digAlg", digAlg);
    if (sigAlg < SIG_ALG_RSA || sigAlg > SIG_ALG_SM2_PAD)
        return failure(kBadSigAlg, "sigAlg", sigAlg);
    m_impl->dig_alg = digAlg;
    m_impl->sig_alg = sigAlg;
    return kOk;
}

unsigned PDFPrefetch::prefetchImageHasPlugin(const char* gif, const int& len) {
    const unsigned code = fill_or_share(m_impl->has_plugin_stamp, m_impl->no_plugin_stamp, given(gif, len));
    if (code == kBadStamp)
        refused("Parse has plugin image failed");
    return code;
}

unsigned PDFPrefetch::prefetchImageNoPlugin(const char* gif, const int& len) {
    return fill_or_share(m_impl->no_plugin_stamp, m_impl->has_plugin_stamp, given(gif, len));
}

const void* PDFPrefetch::getImageHasPlugin() const {
    return m_impl->has_plugin_stamp.get();
}

const void* PDFPrefetch::getImageNoPlugin() const {
    return m_impl->no_plugin_stamp.get();
}

const void* PDFPrefetch::getPrefetchCert() const {
    return &m_impl->certificate;
}

const void* PDFPrefetch::getPublicKey() const {
    return &m_impl->public_key;
}

const DIG_ALG& PDFPrefetch::getDigAlg() const {
    return m_impl->dig_alg;
}

const SIG_ALG& PDFPrefetch::getSigAlg() const {
    return m_impl->sig_alg;
}
