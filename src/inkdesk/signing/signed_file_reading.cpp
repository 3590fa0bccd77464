/*
 * Loads a PDF into memory, lists its signatures and decides whether a verified one still vouches
 * for what the reader displays. Collecting comes first, since it parses the bytes into the
 * validator that the later checks use. Each record is filled through the validator by signature
 * index, and a member that cannot be read does not stop the rest. The display check builds on the
 * plain verification and can only withdraw its approval. Its two costly findings about the file
 * are worked out on first need and shared by all signatures.
 */
#include <algorithm>

#include "library_calls.h"
#include "pdfengine/pdf_engine.h"
#include "platform/text.h"
#include "signed_file.h"

namespace {

// Size of the first buffer tried for a text member; a longer value costs a second call.
constexpr int kUsualTextSize = 64 * 1024;
/// The library takes anything up to this size for a path, unless it starts as a PDF does.
constexpr size_t kLongestPath = 1024;

/// Reads one signature's members. One that cannot be had is logged and keeps its value.
class RecordReader {
public:
    RecordReader(PDFValidator& validator, int index) : m_validator(validator), m_index(index) {}

    // The result tells callers whether the value may be used; a failure is logged with the getter
    // and the index and goes no further.
    bool check(const char* getter, unsigned code) const {
        if (code != 0)
            QZ_LOG(kError) << getter << " failed, rv = " << code << ", sigIndex = " << m_index;
        return code == 0;
    }

    // `length` goes in as the room available and comes out as the size of the value. For a value
    // of 100000 bytes the first call has 65536, reports kBufferTooSmall and leaves 100000 in
    // `length`, with which the buffer is enlarged for one more try. A failure gives empty bytes.
    Bytes bytes(const char* name, unsigned (PDFValidator::*getter)(int, char*, int*)) const {
        std::string buffer;
        int length = kUsualTextSize;
        const auto call = [&] {
            buffer.resize(static_cast<size_t>(length));
            return (m_validator.*getter)(m_index, buffer.data(), &length);
        };
        unsigned code = call();
        if (code == PDFSigError::kBufferTooSmall)
            code = call();
        // The buffer is usually far larger than the value, so it is cut to the reported length.
        return check(name, code) ? to_bytes(buffer.substr(0, static_cast<size_t>(length))) : Bytes();
    }

private:
    PDFValidator& m_validator;
    int m_index;
};

}  // namespace

// A file that cannot be read becomes empty content, which `collect_signatures` turns down as a bad
// header.
SignedFile::SignedFile(const platform::Path& path) : m_content(platform::read_file(path).value_or(Bytes())) {}

// Defined here because the header only declares the classes behind its unique pointers, and
// destroying them needs the full types.
SignedFile::~SignedFile() = default;

std::string SignedFile::collect_signatures(std::vector<SigInfo>& records) {
    records.clear();
    // Short content such as "other.pdf" would make the library open the file of that name instead
    // of judging these bytes. Up to 1024 bytes are therefore refused unless they start with '%';
    // from 1025 on the library decides.
    const bool looks_like_a_path = m_content.size() <= kLongestPath && !as_text(m_content).starts_with('%');
    const unsigned parsed = looks_like_a_path ? PDFSigError::kBadHeader
                                              : m_validator.parseDoc(reinterpret_cast<char*>(m_content.data()),
                                                                     std::ssize(m_content), nullptr, 0);
    if (pdf_failed(parsed, "在验证过程中解析文档出错, rv = "))
        return "解析文档错误，无法验证！";

    int count = 0;
    if (pdf_failed(m_validator.verifyDoc(), "验证文档出错，rv = ") ||
        pdf_failed(m_validator.getSigCount(&count), "获取签名数量出错, rv = "))
        return kTamperedMessage;
    // No signatures is not a failure: the message and the records both stay empty.
    if (count == 0)
        QZ_LOG(kInfo) << "文档中没有签名";

    for (int index = 0; index < count; ++index)
        records.push_back(read_record(index));
    // Sorting moves the records only. Each keeps the library's number in `index`, so later calls
    // to the validator must use that and not the position in the vector.
    std::ranges::stable_sort(records, {}, &SigInfo::signed_end);
    return {};
}

DrawnAnnotations& SignedFile::drawn_annotations() {
    if (!m_drawn)
        m_drawn = std::make_unique<DrawnAnnotations>(m_content);
    return *m_drawn;
}

bool SignedFile::verify_as_shown(SigInfo& info) {
    if (!verify(info))
        return false;
    // An empty optional means not yet asked, so an answer of false is remembered as well.
    if (!m_is_read_without_repair)
        m_is_read_without_repair = is_read_without_repair(m_content);
    if (!*m_is_read_without_repair) {
        QZ_LOG(kError) << "文档需修复才能显示，显示的内容可能未被签名, index = " << info.index;
        info.verified = false;
    }
    // What came after the signature must not draw anything that it signed otherwise; a version-1 signature vouches
    // for nothing after it anyway.
    if (info.verified && info.state == PDFValidator::kStateUpdated && info.sig_fmt != SIG_FMT_VEMO1 &&
        !drawn_annotations().are_alike_since(info.signed_end())) {
        QZ_LOG(kError) << "签名之后的更新改变了已签名内容的显示, index = " << info.index;
        info.verified = false;
    }
    return info.verified;
}

SigInfo SignedFile::read_record(int index) {
    const RecordReader read(m_validator, index);
    SigInfo info{.index = index};
    info.note = read.bytes("getSigNote", &PDFValidator::getSigNote);
    info.ext_note = read.bytes("getExtNote", &PDFValidator::getExtNote);
    info.sig_time = platform::from_gbk(as_text(read.bytes("getSigTime", &PDFValidator::getSigTime)));
    split_value_block(read.bytes("getSigValue", &PDFValidator::getSigValue), info);
    info.reason = read.bytes("getSigReason", &PDFValidator::getSigReason);
    info.location = read.bytes("getSigLocation", &PDFValidator::getSigLocation);
    info.contact = read.bytes("getSigContact", &PDFValidator::getSigContact);
    info.title = read.bytes("getSigTitle", &PDFValidator::getSigTitle);

    read.check("getSigFormat", m_validator.getSigFormat(index, &info.sig_fmt));
    // Read into a local first, so that a failed call leaves the record's default alone; the
    // algorithm and the state are handled likewise.
    if (MSG_FMT format{}; read.check("getMsgFmt", m_validator.getMsgFmt(index, format)))
        info.msg_fmt = format;
    // Depends on the format read just above. For version 1 the byte range and the original length
    // keep their defaults.
    if (info.sig_fmt != SIG_FMT_VEMO1) {
        read.check("getByteRange", m_validator.getByteRange(index, info.byte_range.data()));
        read.check("getOrigLenth", m_validator.getOrigLenth(index, info.orig_len));
    }
    if (SIG_ALG algorithm{}; read.check("getSigAlg", m_validator.getSigAlg(index, algorithm)))
        info.sig_alg = algorithm;
    if (int state = 0; read.check("getSigState", m_validator.getSigState(index, &state)))
        info.state = state;
    read.check("getSigPos", m_validator.getSigPos(index, info.rect));
    read.check("getSigPage", m_validator.getSigPage(index, &info.page));
    read.check("getSigAttr", m_validator.getSigAttr(index, info.sig_attr));
    return info;
}
