#include <algorithm>
#include <charconv>

#include "common/base64.h"
#include "crypto/cipher.h"
#include "log.h"
#include "model/pdf_text.h"
#include "platform/secrets.h"
#include "verify/vemo_verifier.h"

namespace pdfseal {
namespace {

constexpr char kValueBlockMark = '\x03';
constexpr std::string_view kSeparator = "````";
constexpr std::string_view kTag = "[`~]";

/// /SubRange holds four numbers, and then the bytes of the stored digest.
constexpr size_t kRangeNumbers = 4;

/// The secret under which version 1 stored its digests. Its first 16 characters are an AES key.
constexpr std::string_view kKeySetting = "VemoSigV1Key";
constexpr size_t kKeySize = 16;

/// The end of the year 9999.
constexpr int64_t kLatestTime = 253'402'271'999;

uint32_t as_word(const CObj& number) {
    return std::abs(number.number) <= UINT32_MAX ? static_cast<uint32_t>(static_cast<int64_t>(number.number)) : 0;
}

/// Each number holds four characters, the most significant first. Zeros are filling.
std::string readV1Signature(const CObj& numbers) {
    Bytes text;
    for (const CObj& number : numbers.items)
        append_be<uint32_t>(text, as_word(number));
    std::erase(text, 0);
    return to_text(text);
}

struct SignatureText {
    std::string_view value_base64;
    std::string_view certificate;
    std::string_view seconds;
    /// Missing without a fifth separator.
    std::optional<std::string_view> signed_data;
};

/// Cuts the text at its first five separators. Null without the first two.
std::optional<SignatureText> split_signature_text(std::string_view text) {
    constexpr size_t kSeparators = 5;
    std::vector<std::string_view> segments;  // each ended by a separator
    for (size_t end = 0; segments.size() < kSeparators && (end = text.find(kSeparator)) != std::string_view::npos;) {
        segments.push_back(text.substr(0, end));
        text.remove_prefix(end + kSeparator.size());
    }
    if (segments.size() < 2)
        return std::nullopt;
    // The segment that no separator ends runs to the end of the text.
    const auto segment = [&](size_t index) {
        return index < segments.size() ? segments[index] : index == segments.size() ? text : std::string_view();
    };
    return SignatureText{segments[0], segment(2), segment(3),
                         segments.size() == kSeparators ? std::optional(text) : std::nullopt};
}

/// The two parts that /SubRange gives by offset and length, and the stored digest after them. Without /SubRange both
/// stay empty; false when it is too short.
bool readSubRange(const CObj& annotation, SignedRanges& hash_range, Bytes& stored_digest) {
    const std::vector<CObj>& numbers = annotation["SubRange"].items;
    if (!annotation.has("SubRange"))
        return true;
    if (numbers.size() < kRangeNumbers)
        return false;
    const auto number = [&](size_t index) { return int64_t{numbers[index].as_int()}; };
    hash_range = {{number(0), number(0) + number(1)}, {number(2), number(2) + number(3)}};
    for (const CObj& byte : std::span(numbers).subspan(kRangeNumbers))
        stored_digest.push_back(static_cast<uint8_t>(as_word(byte)));
    return true;
}

std::optional<std::string> convertTimeToLocal(std::string_view text) {
    int64_t seconds = 0;
    std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (seconds <= 0 || seconds > kLatestTime) {
        refused("convert time string to long failed", "sTime", text);
        return std::nullopt;
    }
    return zoneless_time_text(seconds);
}

}  // namespace

bool CPDFSigVemoVerify::verifyAnnot(const CObj& annotation, int page_index, PDFSigInfo& record) {
    SignedRanges hash_range;
    Bytes stored_digest;
    if (!readSubRange(annotation, hash_range, stored_digest))
        return refused("hash range error", "an.m_obj.ObjNo", record.object->name.number);
    // Anyone who has the shared key can make this digest, so it decides nothing.
    if (!doVerifyHash(hash_range, stored_digest))
        refused("Sig1.0:doVerifyHash failed!");

    record.page = page_index;
    record.lastEOF = hash_range.after.end;
    // The signed text covers the document up to its part; what the hash range claims beyond it proves nothing.
    if (decodeSigValue(annotation, hash_range.before.begin, record))
        record.state = state_for(record.unbroken_end);
    return true;
}

bool CPDFSigVemoVerify::doVerifyHash(const SignedRanges& hash_range, ByteView stored_digest) {
    const auto& [before, after] = hash_range;
    if (before.begin < 1 || before.size() < 1 || before.end >= after.begin || after.size() < 1 ||
        after.end > document().input().size())
        return refused("hash range error");

    const std::optional<SecretBytes> key = platform::secrets::text(kKeySetting);
    if (!key || key->size() < kKeySize)
        return refused("no key for the stored digest", "setting", kKeySetting);
    const std::optional<Bytes> stored =
        crypto::decrypt_with_leading_iv(crypto::Cipher::kAes, key->view().first(kKeySize), stored_digest);
    if (!stored) {
        writeMessage(LogTag::kWarn, "The data of hash range changed!");
        return false;
    }
    return stored == digester().hashRangeStream(hash_range);
}

bool CPDFSigVemoVerify::decodeSigValue(const CObj& annotation, int64_t hash_range_begin, PDFSigInfo& record) {
    const PDFSigTraceScope trace("CPDFSigVemoVerify::decodeSigValue");
    const std::string whole = readV1Signature(annotation["VEMOSIG"]);
    if (whole.empty())
        return refused("The sig value is empty!");
    const std::optional<SignatureText> text = split_signature_text(whole);
    if (!text)
        return refused("sig string format is error", "sigBulk", whole);

    const Bytes value = base64_decode(text->value_base64);
    if (value.empty())
        return refused("base64Decode subsign failed", "sSubSign", text->value_base64);
    const std::optional<std::string> time = convertTimeToLocal(text->seconds);
    if (!time)
        return refused("convertTimeToLocal failed");
    if (!text->signed_data)
        return refused("Cannot find stamp start tag!", "sigBulk", whole);
    const std::string_view signed_data = *text->signed_data;
    const size_t first_tag = signed_data.find(kTag);
    if (first_tag == std::string_view::npos)
        return refused("Cannot find start tag!", "sDataAll", signed_data);
    const size_t second_tag = signed_data.find(kTag, first_tag + kTag.size());
    if (second_tag == std::string_view::npos)
        return refused("Cannot find end tag!", "sDataAll", signed_data);

    // What was signed has the document's digest between the tags. We put there what the document gives now.
    Bytes digest;
    const std::optional<int64_t> end = checked_document_part(annotation["VEMORange"], hash_range_begin);
    if (const auto of_document = end ? digester().hashRangeStream({{0, *end}}) : std::nullopt) {
        digest = crypto::digest(crypto::Hash::kSha1,
                                joined(kTag, base64_encode(*of_document), signed_data.substr(second_tag)));
        record.unbroken_end = *end;
    } else if (end) {
        refused("Hash sig range failed!");
    }
    record.time = *time;
    record.value_block = value_block(kValueBlockMark, as_text(digest), text->certificate, as_text(value));
    return true;
}

/// The end of the part of the document that the signature text covers.
std::optional<int64_t> CPDFSigVemoVerify::checked_document_part(const CObj& range, int64_t hash_range_begin) const {
    const int64_t end = range.items.size() >= 2 && range.items[0].as_int(-1) == 0 ? range.items[1].as_int() : 0;
    if (end < 1 || end >= document().input().size())
        refused("Sig range is not a valid range!", "pRange[1]", end);
    else if (end != hash_range_begin)
        refused("Sig range is not equal to hash range");
    else
        return end;
    return std::nullopt;
}

bool CPDFSigVemoVerify::accepts_present_annotations(const PDFSigInfo& record) const {
    int64_t count = 0;
    for (const std::vector<CObjRef>& of_page : present_ordinary_annotations())
        count += static_cast<int64_t>(of_page.size());
    return record.object->value["VEMOObj1"].as_int() == count || refused("Find annot update after the sig!");
}

}  // namespace pdfseal
