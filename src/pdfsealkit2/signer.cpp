/*
 * Lets a caller set up, generate, sign and save a document, with the state held in one
 * CPdfSealKitImpl. The setters check their arguments and store them there, and a refused value
 * leaves the old one in place. Calls that read the generated document, add the signature or save
 * go through with_writer and get kNotGenerated while there is no writer. Those that copy the byte
 * range, content, hash or finished document first swap the caller's capacity for the size needed,
 * so a call that fails for want of room still tells how much to provide.
 */
#include <algorithm>

#include "seal_kit_impl.h"

using namespace pdfseal;

namespace {

constexpr unsigned kOpaque = 100;
constexpr int kLongestExtendNote = 5 * 1024 * 1024;
constexpr int kLargestEventCertificate = 102'400;
constexpr int kLargestImageAnnot = 4 * 1024 * 1024 - 1;
constexpr int kLongestMatrixCode = 102'400;
constexpr int kLongestSearchText = 32;
constexpr int kRangeNumbers = 4;

// Empty text is refused with the caller's own code and leaves the setting as it was, so a setting
// once made cannot be cleared this way.
unsigned set_text(std::string& setting, std::string_view text, unsigned code_when_empty, std::string_view refusal) {
    if (text.empty()) {
        refused(refusal);
        return failure(code_when_empty);
    }
    setting = text;
    return kOk;
}

// The type is tested first, then the presence of data, then the length, which decides the code
// when several are wrong. `longest` is itself still accepted.
unsigned check_matrix_code(const char* message, int length, MATRIX_CODE_TYPE type, int longest) {
    if (type != MATRIX_CODE_TYPE_1 && type != MATRIX_CODE_TYPE_2)
        return failure(kBadMatrixCodeType, "(int)type", type);
    if (given(message, length).empty())
        return failure(kBadMatrixCodeData, "len", length);
    return length > longest ? failure(kMatrixCodeTooLong, "len", length) : unsigned{kOk};
}

/// Hands the generated document to `work`.
template <typename Work>
unsigned with_writer(CPdfSealKitImpl& signer, Work work) {
    // The null test has to come before guarded, because the lambda dereferences the writer.
    PDFSigEngine* writer = signer.writer();
    if (!writer) {
        refused("Has not generate output doc yet!");
        return kNotGenerated;
    }
    // The explicit return type lets `work` return either an enumerator such as kNoRoom or a plain
    // unsigned code.
    return guarded([&]() -> unsigned { return work(*writer); });
}

// Saving has one more condition than the other uses of the writer: before writing has begun the
// answer is kNoWriter, and after that a missing writer still gives kNotGenerated.
template <typename Work>
unsigned save(CPdfSealKitImpl& signer, Work work) {
    const PDFSigTraceScope trace("CPdfSealKitImpl::saveDoc");
    return signer.has_begun_writing() ? with_writer(signer, work) : failure(kNoWriter);
}

}  // namespace

PDFSigner::PDFSigner(const SIG_FMT& format) : m_impl(std::make_shared<CPdfSealKitImpl>(format)) {}

unsigned PDFSigner::parseDoc(char* src, const long& len, const char* password, const int&) {
    return m_impl->parseDoc(given(src, len), password);
}

unsigned PDFSigner::getDocID(char* id1, int& len1, char* id2, int& len2) {
    return m_impl->getDocID(id1, len1, id2, len2);
}

unsigned PDFSigner::setPrefetchObject(const PDFPrefetch* prefetch) {
    if (!prefetch)
        return failure(kNoPrefetch);
    m_impl->prefetch = prefetch->m_impl;
    return kOk;
}

unsigned PDFSigner::setSigFlag(unsigned flag) {
    m_impl->settings.flag = flag;
    return kOk;
}

unsigned PDFSigner::setSigAlpha(unsigned percent) {
    // Too large a value is cut down, not refused: 250 is stored as 100. kOpaque is unsigned
    // because std::min needs both arguments to be of one type.
    m_impl->settings.alpha = std::min(percent, kOpaque);
    return kOk;
}

unsigned PDFSigner::setSigPos(int page, const PDFRect& rect) {
    // Page 0 is the one value refused here. The number is not compared with the pages of the
    // document, so this may be called before parseDoc.
    if (page == 0)
        return failure(kPageOutOfRange, "page", page);
    m_impl->settings.page = page;
    m_impl->settings.rect = rect;
    return kOk;
}

unsigned PDFSigner::setSigLocation(const char* text, const int& len) {
    return set_text(m_impl->settings.location, given(text, len), kBadLocation, "location setting is invalid");
}

unsigned PDFSigner::setSigReason(const char* text, const int& len) {
    return set_text(m_impl->settings.reason, given(text, len), kBadReason, "reason setting is invalid");
}

unsigned PDFSigner::setSigContactInfo(const char* text, const int& len) {
    return set_text(m_impl->settings.contact, given(text, len), kBadContact, "contact info setting is invalid");
}

unsigned PDFSigner::setExternalTime(const char* text, const int& len) {
    // Unlike the location, reason and contact, an empty time is no error: the call succeeds and
    // keeps the time set before.
    if (!given(text, len).empty())
        m_impl->settings.external_time = given(text, len);
    return kOk;
}

unsigned PDFSigner::setExtendNote(const char* data, const int& len) {
    // Both ends are allowed: 0 passes, and so does exactly 5,242,880.
    if (len < 0 || len > kLongestExtendNote)
        return failure(kBadExtendNoteLength, "extLen", len);
    m_impl->settings.extend_note = given(data, len);
    return kOk;
}

unsigned PDFSigner::setSaveFull(bool full) {
    m_impl->settings.save_full = full;
    return kOk;
}

unsigned PDFSigner::setMsgFmt(const MSG_FMT& format) {
    if (format != MSG_FMT_PKCS1 && format != MSG_FMT_PKCS7)
        return failure(kBadMsgFmt, "(int)msgFmt", format);
    m_impl->settings.msg_fmt = format;
    return kOk;
}

unsigned PDFSigner::set_sigtype(const SIG_TYPE& type) {
    // A range test, so it relies on the valid types lying without gaps between SIG_TYPE_DEFAULT
    // and SIG_TYPE_LARGE.
    if (type < SIG_TYPE_DEFAULT || type > SIG_TYPE_LARGE)
        return failure(kBadSigType, "(int)type", type);
    m_impl->settings.sig_type = type;
    return kOk;
}

void PDFSigner::setSigAttr(const int& attribute) {
    m_impl->settings.sig_attr = attribute;
}

int PDFSigner::set_event_cert_size(const int& bytes) {
    if (bytes < 0 || bytes > kLargestEventCertificate)
        return static_cast<int>(failure(kBadEventCertSize, "length", bytes));
    m_impl->settings.event_cert_size = bytes;
    return kOk;
}

int PDFSigner::set_sig_width_height(const int& w, const int& h) {
    // The two sizes change together or not at all. A call with 120 and 0 keeps both old values and
    // still returns kOk.
    if (w > 0 && h > 0) {
        m_impl->sig_width = w;
        m_impl->sig_height = h;
    }
    return kOk;
}

int PDFSigner::get_sig_width_height(int& w, int& h) {
    w = m_impl->sig_width;
    h = m_impl->sig_height;
    return kOk;
}

bool PDFSigner::isUsingOneTimeImage() {
    return m_impl->settings.uses_one_time_image();
}

unsigned PDFSigner::prefetchOneTimeImage(const char* gif, const int& len) {
    return fill_stamp_slot(m_impl->one_time_stamp, given(gif, len));
}

unsigned PDFSigner::getOneTimeImageSize(int& w, int& h) {
    // The slot is the one prefetchOneTimeImage fills, so that call has to come first.
    if (!m_impl->one_time_stamp)
        return failure(kBadStamp);
    w = static_cast<int>(m_impl->one_time_stamp->width);
    h = static_cast<int>(m_impl->one_time_stamp->height);
    return kOk;
}

unsigned PDFSigner::pushImageAnnot(const ImageAnnot& image) {
    if (image.idxPage < ImageAnnot::kEveryPage)
        return failure(kBadAnnotPage, "image.idxPage", image.idxPage);
    // The size is tested before the data pointer, so a null pointer with size 0 is reported as
    // kBadAnnotSize. The largest size accepted is 4,194,303 bytes.
    if (image.nAnSize < 1 || image.nAnSize > kLargestImageAnnot)
        return failure(kBadAnnotSize, "image.nAnSize", image.nAnSize);
    if (!image.pAnData)
        return failure(kNoAnnotData);
    if (is_empty(image.anRect))
        return failure(kEmptyAnnotRect);
    // The data is copied into a string of its own, so the caller may release its buffer after the
    // call. Each call adds another annotation and replaces none.
    m_impl->settings.image_annots.push_back(
        {std::string(given(image.pAnData, image.nAnSize)), image.anType, image.anRect, image.idxPage});
    return kOk;
}

unsigned PDFSigner::getImageAnnotCount(int&) {
    return kOk;
}

unsigned PDFSigner::getImageAnnot(const int&, ImageAnnot&) {
    return kOk;
}

unsigned PDFSigner::setMatrixCodeMessage(const char* msg, const int& len, MATRIX_CODE_TYPE& type, const int&,
                                         const PDFRect&) {
    // The longest message here is 102,399 bytes, one less than in the overload that takes a search
    // text.
    return check_matrix_code(msg, len, type, kLongestMatrixCode - 1);
}

unsigned PDFSigner::setMatrixCodeMessage(const char* msg, const int& len, MATRIX_CODE_TYPE& type, const int&,
                                         const char* key, const int& keyLen) {
    if (const unsigned code = check_matrix_code(msg, len, type, kLongestMatrixCode))
        return code;
    // The search text is looked at once the message has passed. It may be 1 to 32 bytes long.
    if (given(key, keyLen).empty())
        return failure(kBadSearchText, "len", keyLen);
    return keyLen > kLongestSearchText ? failure(kSearchTextTooLong, "len", keyLen) : unsigned{kOk};
}

unsigned PDFSigner::generateOutputDoc() {
    return m_impl->generateOutputDoc();
}

unsigned PDFSigner::getDocByteRange(int* ranges, int& count) {
    return with_writer(*m_impl, [&](const PDFSigEngine& writer) {
        // `count` becomes 4 even when the call fails, so passing 0 is a way to ask for the room
        // needed.
        if (std::exchange(count, kRangeNumbers) < kRangeNumbers || !ranges)
            return kNoRoom;
        const auto [before, after] = writer.ranges();
        // Each part is given as a start and a length, not as a start and an end. A first part of
        // 1,000 bytes from 0 and a second of 600 bytes from 1,500 give 0, 1000, 1500, 600.
        for (const int64_t number : {before.begin, before.size(), after.begin, after.size()})
            *ranges++ = static_cast<int>(number);
        return kOk;
    });
}

unsigned PDFSigner::getDocContent(char* buf, int& len) {
    return with_writer(*m_impl, [&](const PDFSigEngine& writer) {
        // The exchange stores the needed size and yields the old capacity for the comparison. The
        // null test comes after it, so a null buffer with a capacity of 0 still learns the size.
        if (std::exchange(len, static_cast<int>(writer.content_size())) < writer.content_size())
            return kNoRoom;
        if (!buf) {
            refused("not alloc memory for copy pdf content.");
            return kNoRoom;
        }
        writer.getDocContent(buf);
        return kOk;
    });
}

unsigned PDFSigner::getDocHash(char* buf, int& len) {
    return with_writer(*m_impl, [&](const PDFSigEngine& writer) {
        // The digest is computed anew in each call, also in one that just asks for its size.
        const Bytes digest = writer.computeDocHash();
        const auto size = static_cast<int>(digest.size());
        if (std::exchange(len, size) < size || !buf)
            return kBufferTooSmall;
        // Copies the raw digest bytes and adds no terminating zero.
        as_text(digest).copy(buf, digest.size());
        return kOk;
    });
}

unsigned PDFSigner::addSignature(const char* sig, int len) {
    const PDFSigTraceScope trace("CPdfSealKitImpl::addSignature");
    // An empty signature is reported ahead of an unparsed document, and that ahead of a missing
    // writer.
    if (given(sig, len).empty())
        return failure(kNoSignatureValue, "len", len);
    if (!m_impl->is_parsed())
        return failure(kNotParsed);
    const unsigned code =
        with_writer(*m_impl, [&](PDFSigEngine& writer) { return writer.addSignature(given(sig, len)); });
    // Counted after the writer has accepted the value, so failed attempts do not enter the tally.
    if (code == kOk)
        count_in_log(Tally::kSignedOk);
    return code;
}

unsigned PDFSigner::saveToMemory(char* buf, long& len) {
    return save(*m_impl, [&](const PDFSigEngine& writer) {
        // `len` already holds the needed size when the capacity is compared and when the messages
        // are logged.
        const long capacity = std::exchange(len, writer.output_size());
        if (capacity < len || !buf) {
            refused("提供的内存大小", "pdfLen", capacity);
            refused("需要的内存大小", "m_sContent.length()", len);
            return kOutputTooSmall;
        }
        writer.saveToMemory(buf);
        return kOk;
    });
}

unsigned PDFSigner::saveToDiskFile(const std::string& path) {
    // An empty path is refused before the state of the writer is looked at, so it gives
    // kCannotCreateFile even when nothing has been generated.
    if (path.empty())
        return failure(kCannotCreateFile, "sOutPDFName", path);
    return save(*m_impl, [&](const PDFSigEngine& writer) { return writer.saveToDiskFile(path_from_caller(path)); });
}
