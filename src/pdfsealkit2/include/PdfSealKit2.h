#pragma once

#include <memory>
#include <string>

/// PdfSealKit2 puts signatures into PDF files and reads them out again. It does no public-key work: a signer hands out
/// the bytes to be signed and takes the signature value, and a validator hands out what the caller needs to check it.
///
/// Results are codes of PDFSigError; 0 is success. No exception leaves the library.
/// Output buffers are the caller's: the capacity goes in and the length comes out. Copied bytes have no terminator of
/// their own. The library copies what it keeps, except where a comment says otherwise.
/// An object is used by one thread at a time. A copy of an object shares its state with the source.

#define PDFSEALKIT2_API __attribute__((visibility("default")))

/// A signer takes VEMO2 or STD; a validator takes any set of the three bits.
enum SIG_FMT : int {
    SIG_FMT_VEMO1 = 1,  ///< vendor format version 1, which is only verified
    SIG_FMT_VEMO2 = 2,  ///< vendor format version 2: an annotation
    SIG_FMT_STD = 4,    ///< a standard PDF signature field
    SIG_FMT_ALL = 7,
};

enum DIG_ALG : int { DIG_ALG_SHA1 = 1, DIG_ALG_SM3 = 2 };

enum SIG_ALG : int {
    SIG_ALG_RSA = 1,
    SIG_ALG_SM2 = 2,
    SIG_ALG_SM2_PAD = 3,  ///< SM2 with the key inside the secure signing pad
};

enum MSG_FMT : int {
    MSG_FMT_PKCS1 = 1,  ///< a bare signature value, with the signer's certificate beside it
    MSG_FMT_PKCS7 = 2,
};

/// Only SIG_TYPE_LARGE has an effect: the standard format reserves more room.
enum SIG_TYPE : int { SIG_TYPE_DEFAULT = 1, SIG_TYPE_ALTERNATE = 2, SIG_TYPE_LARGE = 3 };

enum LOG_LEVEL : int {
    LOG_LEVEL_FATAL = 1,
    LOG_LEVEL_ERROR = 2,
    LOG_LEVEL_WARN = 3,
    LOG_LEVEL_INFO = 4,
    LOG_LEVEL_DEBUG = 5,
};

enum MATRIX_CODE_TYPE : int { MATRIX_CODE_TYPE_1 = 1, MATRIX_CODE_TYPE_2 = 2 };

/// In the page's user space. It is empty when r <= l or t <= b.
struct PDFRect {
    float l = 0;
    float b = 0;
    float r = 0;
    float t = 0;
};

/// A picture that is written together with a standard signature.
struct ImageAnnot {
    static constexpr int kInformation = 2;  ///< for `anType`; any other value makes a code annotation
    static constexpr int kEveryPage = -1;   ///< for `idxPage`

    const char* pAnData = nullptr;  ///< GIF content
    int nAnSize = 0;
    int anType = 0;
    PDFRect anRect;
    int idxPage = 0;  ///< counts from 1
    int objNo = 0;    ///< not read
    int reserved = 0;
};

class PDFSEALKIT2_API PDFSigError {
public:
    /// The codes that the library gives. `getErrorMsg` knows more.
    enum Code : unsigned {
        kOk = 0,
        kBadPath = 1,
        kCannotCreateFile = 3,
        kBufferTooSmall = 4,
        kNoRoom = 5,
        kStandardException = 7,

        kParseFailed = 100,
        kDamaged = 105,
        kCompressed = 106,
        kEncrypted = 107,
        kUnsupportedEncryption = 108,
        kCannotOpenPdf = 109,
        kBadHeader = 110,
        kBadTrailer = 111,
        kBadPageTree = 113,
        kNoXRefTable = 114,
        kNotParsed = 115,
        kBadPdfLength = 116,
        kBadDigAlg = 117,
        kBadSigAlg = 118,
        kBadPublicKey = 119,
        kBadMsgFmt = 120,
        kBadFirstId = 121,
        kBadSecondId = 122,
        kBadSigType = 123,

        kNoWriter = 201,
        kNoPrefetch = 202,
        kBadSigFmt = 203,
        kPixelOutsideImage = 204,
        kBadStamp = 205,
        kStampTooLarge = 206,
        kBadStampDepth = 208,
        kBadStampData = 210,
        kPageOutOfRange = 211,
        kNoCertificate = 212,
        kCannotReadCertificate = 213,
        kNoSignatureValue = 214,
        kBadExtendNoteLength = 215,
        kNoPluginStamp = 216,
        kBadLocation = 218,
        kBadReason = 219,
        kBadContact = 220,
        kWriterExists = 221,
        kOutputTooSmall = 222,
        kCannotCopySource = 223,
        kBadAnnotPage = 226,
        kBadAnnotSize = 227,
        kNoAnnotData = 228,
        kEmptyAnnotRect = 229,
        kEmptySigRect = 230,
        kBadEventCertSize = 231,

        kVerifyFailed = 300,
        kNotGenerated = 301,
        kBadSigRange = 302,
        kGenerateFailed = 303,
        kBadIndex = 307,
        kNoBuffer = 308,
        kNotVerified = 309,
        kBadArgument = 310,
        kCannotReadStamp = 312,
        kBadCertificateBase64 = 314,

        kSearchTextTooLong = 508,
        kBadSearchText = 509,
        kBadMatrixCodeType = 600,
        kBadMatrixCodeData = 601,
        kMatrixCodeTooLong = 602,

        kUnknown = 0xFFFFFFFF,
    };

    /// The code's message in GBK. 308 without a buffer; 4, with the length needed, when it is too small.
    static unsigned getErrorMsg(unsigned code, char* buf, int* len);
};

/// The library's own log, "PdfSealCore.log". There is one for the whole process, and nothing is logged without it.
class PDFSEALKIT2_API PDFSigLogger {
public:
    ~PDFSigLogger();

    static unsigned createLog();
    static unsigned openLog(const char* folder, const int& len);
    static unsigned setLogLevel(LOG_LEVEL level);
    /// When the file, earlier runs' lines included, reaches this many bytes, it starts afresh.
    static unsigned setLogMaxBytes(const int& bytes);
    static void closeLog();
};

class PDFPrefetchImpl;
class CPdfSealKitImpl;

/// What can be prepared before a document is at hand: the certificate, the algorithms and the stamps.
/// A stamp is given as GIF content or as the name of a GIF file.
class PDFSEALKIT2_API PDFPrefetch {
public:
    PDFPrefetch();

    /// A file name when the text holds a '.', otherwise the certificate in Base64.
    unsigned prefetchCert(const char* data, const int& len);
    unsigned setPublicKey(const char* b64, const int& len);
    unsigned setDigSigAlg(const DIG_ALG& digAlg, const SIG_ALG& sigAlg);
    /// The stamp of the signature. A slot that was filled once keeps its stamp.
    unsigned prefetchImageHasPlugin(const char* gif, const int& len);
    /// In the vendor format, what viewers without the vendor's plug-in show in its place.
    unsigned prefetchImageNoPlugin(const char* gif, const int& len);

    // These four are opaque. The images are null until they were given.
    const void* getImageHasPlugin() const;
    const void* getImageNoPlugin() const;
    const void* getPrefetchCert() const;
    const void* getPublicKey() const;

    const DIG_ALG& getDigAlg() const;
    const SIG_ALG& getSigAlg() const;

private:
    friend class PDFSigner;
    std::shared_ptr<PDFPrefetchImpl> m_impl;
};

/// Puts one signature into one PDF, as an incremental update:
/// the setters and `parseDoc` in any order, `generateOutputDoc`, `getDocContent` (PKCS#7) or `getDocHash` (PKCS#1),
/// `addSignature`, and one of the two ways to save.
class PDFSEALKIT2_API PDFSigner {
public:
    explicit PDFSigner(const SIG_FMT& format = SIG_FMT_VEMO2);

    /// `src` is the PDF itself when `len` > 1024 or it starts with '%', and otherwise a path of `len` bytes.
    /// A PDF in memory is read in place: it must stay as it is while this object lives.
    /// `password` may be null. `flag` is not read.
    unsigned parseDoc(char* src, const long& len, const char* password, const int& flag);
    /// The trailer's two /ID elements, as 32 hexadecimal digits each.
    unsigned getDocID(char* id1, int& len1, char* id2, int& len2);

    unsigned setPrefetchObject(const PDFPrefetch* prefetch);
    /// The annotation flags, to which "locked" (128) is added. 4 (print) by default.
    unsigned setSigFlag(unsigned flag);
    /// The stamp's opacity in percent.
    unsigned setSigAlpha(unsigned percent);
    /// The first page is 1 and the last is -1.
    unsigned setSigPos(int page, const PDFRect& rect);

    // For the standard format, in UTF-16BE without a byte-order mark.
    unsigned setSigLocation(const char* text, const int& len);
    unsigned setSigReason(const char* text, const int& len);
    unsigned setSigContactInfo(const char* text, const int& len);

    /// The text that is written as the signing time in place of this machine's.
    unsigned setExternalTime(const char* text, const int& len);
    /// Data that the signature carries for the caller, at most 5 MB. Null clears it.
    unsigned setExtendNote(const char* data, const int& len);
    /// When false, the output is the update alone, to be appended to the source.
    unsigned setSaveFull(bool full);
    unsigned setMsgFmt(const MSG_FMT& format);
    unsigned set_sigtype(const SIG_TYPE& type);
    /// Written as /SigAttr; 4 by default. Bit 0 or bit 1 selects the one-time image.
    void setSigAttr(const int& attribute);
    /// Enlarges the room that is reserved for the signature value. At most 102400.
    int set_event_cert_size(const int& bytes);
    int set_sig_width_height(const int& w, const int& h);
    int get_sig_width_height(int& w, int& h);

    bool isUsingOneTimeImage();
    /// A stamp for this signature alone, such as the handwriting. It replaces the prefetched one.
    unsigned prefetchOneTimeImage(const char* gif, const int& len);
    unsigned getOneTimeImageSize(int& w, int& h);

    unsigned pushImageAnnot(const ImageAnnot& image);

    // These four check their arguments at most, and have no effect on the document.
    unsigned getImageAnnotCount(int& count);
    unsigned getImageAnnot(const int& index, ImageAnnot& image);
    unsigned setMatrixCodeMessage(const char* msg, const int& len, MATRIX_CODE_TYPE& type, const int& page,
                                  const PDFRect& rect);
    unsigned setMatrixCodeMessage(const char* msg, const int& len, MATRIX_CODE_TYPE& type, const int& page,
                                  const char* key, const int& keyLen);

    /// Builds the update with room for the signature value. It runs once for each signer.
    unsigned generateOutputDoc();
    /// The four numbers of the signed range.
    unsigned getDocByteRange(int* ranges, int& count);
    /// The bytes to be signed. 5, with the length needed, when the capacity is too small or 0.
    unsigned getDocContent(char* buf, int& len);
    /// Their digest. With SM3 and PKCS#1, the identity digest of the prefetched certificate is hashed before them.
    unsigned getDocHash(char* buf, int& len);
    /// 302 when the value does not fit into the reserved room.
    unsigned addSignature(const char* sig, int len);

    /// 222, with the length needed, when the capacity is too small.
    unsigned saveToMemory(char* buf, long& len);
    /// The file is replaced as a whole or not at all. It may be the source.
    unsigned saveToDiskFile(const std::string& path);

private:
    std::shared_ptr<CPdfSealKitImpl> m_impl;
};

/// Reads the signatures of one PDF: `parseDoc`, `verifyDoc`, `getSigCount`, then the getters for each index.
/// A signature stands only when all three of these hold:
///   - its state is not kStateBroken;
///   - `verifySigUpdate` gives 0;
///   - the caller finds its value sound over the bytes of `getByteRange`, or over the digest in `getSigValue`.
class PDFSEALKIT2_API PDFValidator {
public:
    // What `getSigState` gives.
    static constexpr int kStateWhole = 0;    ///< the signed range reaches the end of the file
    static constexpr int kStateUpdated = 1;  ///< something was appended since
    static constexpr int kStateBroken = 2;   ///< the signature cannot be decoded, or its range is not to be trusted

    explicit PDFValidator(const SIG_FMT& formats);

    // As in PDFSigner.
    unsigned parseDoc(char* src, const long& len, const char* password, const int& flag);
    unsigned getDocID(char* id1, int& len1, char* id2, int& len2);

    /// Collects a record of each signature. 0 says no more than that.
    unsigned verifyDoc();
    /// Indices count vendor version 1 first, then version 2, then the standard signatures.
    unsigned getSigCount(int* count) const;

    // These clear the buffer before they copy. 4, with the length needed, when it is too small.
    unsigned getSigNote(int index, char* buf, int* len);
    unsigned getExtNote(int index, char* buf, int* len);
    unsigned getSigTime(int index, char* buf, int* len);
    /// The value block: the signature value together with the digest and the certificate.
    unsigned getSigValue(int index, char* buf, int* len);
    // The next four give UTF-16BE without a byte-order mark.
    unsigned getSigReason(int index, char* buf, int* len);
    unsigned getSigLocation(int index, char* buf, int* len);
    unsigned getSigContact(int index, char* buf, int* len);
    unsigned getSigTitle(int index, char* buf, int* len);

    unsigned getSigFormat(int index, int* format);
    unsigned getSigAlg(int index, SIG_ALG& alg);
    unsigned getDigAlg(int index, DIG_ALG& alg);
    unsigned getMsgFmt(int index, MSG_FMT& format);
    unsigned getSigAttr(int index, int& attribute);
    unsigned getSigState(int index, int* state);
    /// Counts from 0; -1 when the page cannot be found.
    unsigned getSigPage(int index, int* page);
    unsigned getSigPos(int index, PDFRect& rect);
    /// Offset and length of the two signed parts. Vendor version 1 has none and gives 307.
    unsigned getByteRange(int index, int* const range4);
    /// The length of the document before this signature, where the signature records it. 307 for vendor version 1.
    unsigned getOrigLenth(int index, int& length);

    /// 0 when nothing but further signatures and document information follows the signature, otherwise 300.
    /// `format` must be that of the signature.
    unsigned verifySigUpdate(int index, SIG_FMT format);

private:
    std::shared_ptr<CPdfSealKitImpl> m_impl;
};
