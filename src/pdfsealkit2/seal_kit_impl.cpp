#include "seal_kit_impl.h"

#include <algorithm>
#include <cstring>

#include "platform/text.h"
#include "sign/std_engine.h"
#include "sign/vemo_engine.h"

using namespace pdfseal;

namespace {

constexpr size_t kLongestPath = 1024;
constexpr size_t kLongestPassword = 32;
constexpr int kIdDigits = 32;

std::unique_ptr<CInputStream> open_source(std::string_view source) {
    if (source.size() > kLongestPath || source.starts_with('%'))
        return std::make_unique<CInputMemStream>(source);
    const std::string path = path_from_caller(source);
    std::unique_ptr<CInputStream> file = CInputFileStream::open(path);
    if (!file)
        failure(kCannotOpenPdf, "m_inputFileName", path);
    return file;
}

}  // namespace

unsigned pdfseal::copy_text(std::string_view text, char* buffer, int* length) {
    if (!buffer || !length)
        return failure(kNoBuffer);
    const int capacity = std::exchange(*length, static_cast<int>(text.size()));
    if (capacity < *length)
        return kBufferTooSmall;
    std::fill_n(buffer, capacity, '\0');
    text.copy(buffer, text.size());
    return kOk;
}

unsigned PDFSigError::getErrorMsg(unsigned code, char* buf, int* len) {
    return guarded([&] { return copy_text(platform::to_gbk(getErrorText(code)), buf, len); });
}

unsigned CPdfSealKitImpl::parseDoc(std::string_view source, const char* password) {
    const PDFSigTraceScope trace("CPdfSealKitImpl::parseDoc");
    if (m_has_begun_writing)
        return failure(kWriterExists);
    m_verification.reset();
    m_document.reset();

    const auto parse = [&] {
        std::unique_ptr<CInputStream> input = open_source(source);
        if (!input)
            return kCannotOpenPdf;
        const std::string_view cut_password(password, password ? strnlen(password, kLongestPassword) : 0);
        m_document = std::make_unique<Document>(std::move(input), m_sigFmt, cut_password);
        return kOk;
    };
    return guarded(parse, kDamaged);
}

unsigned CPdfSealKitImpl::getDocID(char* id1, int& len1, char* id2, int& len2) const {
    if (!m_document)
        return failure(kNotParsed);
    const auto& [first, second] = m_document->id();
    if (2 * first.text.size() != kIdDigits)
        return failure(kBadFirstId);
    if (2 * second.text.size() != kIdDigits)
        return failure(kBadSecondId);
    if (!id1 || !id2 || len1 < kIdDigits || len2 < kIdDigits) {
        refused("获取文档ID时输入的缓冲长度太小，至少要32字节！");
        return kBufferTooSmall;
    }
    to_hex(first.text).copy(id1, kIdDigits);
    to_hex(second.text).copy(id2, kIdDigits);
    len1 = len2 = kIdDigits;
    return kOk;
}

unsigned CPdfSealKitImpl::generateOutputDoc() {
    const PDFSigTraceScope trace("CPdfSealKitImpl::generateOutputDoc");
    if (m_sigFmt != SIG_FMT_VEMO2 && m_sigFmt != SIG_FMT_STD)
        return failure(kBadSigFmt, "m_sigFmt", m_sigFmt);
    if (!prefetch)
        return failure(kNoPrefetch);
    if (!m_document)
        return failure(kNotParsed);
    if (std::exchange(m_has_begun_writing, true)) {
        refused("A sig engine instance has already existed!");
        return kWriterExists;
    }
    writeValue(LogTag::kInfo, "sig format", "m_sigFmt", m_sigFmt);
    count_in_log(Tally::kSignedTotal);

    return guarded([&] {
        std::unique_ptr<PDFSigEngine> engine;
        if (m_sigFmt == SIG_FMT_STD)
            engine = std::make_unique<PDFSigStdEngine>(*m_document, completed_settings());
        else
            engine = std::make_unique<PDFSigVemoEngine>(*m_document, completed_settings());
        engine->generateOutputDoc();
        m_writer = std::move(engine);
        return kOk;
    });
}

SigSettings CPdfSealKitImpl::completed_settings() const {
    SigSettings completed = settings;
    completed.dig_alg = prefetch->dig_alg;
    completed.sig_alg = prefetch->sig_alg;
    completed.certificate = settings.msg_fmt == MSG_FMT_PKCS1 ? prefetch->certificate : "";
    completed.no_plugin_stamp = prefetch->no_plugin_stamp;
    completed.stamp = settings.uses_one_time_image() ? one_time_stamp : prefetch->has_plugin_stamp;
    if (!completed.stamp)
        throw PDFError{settings.uses_one_time_image() ? kBadStamp : kNoPluginStamp};
    return completed;
}

unsigned CPdfSealKitImpl::verifyDoc() {
    if (m_sigFmt < SIG_FMT_VEMO1 || m_sigFmt > SIG_FMT_ALL)
        return failure(kBadSigFmt, "m_sigFmt", m_sigFmt);
    if (!m_document)
        return failure(kNotParsed);
    m_verification.reset();
    count_in_log(Tally::kVerifiedTotal);

    return guarded([&] {
        m_verification = std::make_unique<Verification>(*m_document, m_sigFmt);
        count_in_log(Tally::kVerifiedOk);
        return kOk;
    });
}
