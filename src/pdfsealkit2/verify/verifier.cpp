/*
 * Turns the parts of a signature dictionary into a record with a state and a value block for the
 * public-key check. A verifier starts from new_record, sets the message format and the digest
 * algorithm, and then calls complete, which checks the byte range, hashes it and assembles the
 * block. SignatureNumbers works beside this and can still mark a finished record as broken,
 * through the index it was given.
 */
#include "verify/verifier.h"

#include <algorithm>

#include "common/base64.h"
#include "log.h"

namespace pdfseal {
namespace {

constexpr char kValueBlockMark = '\t';

/// Left, bottom, right and top. The rectangle is left as it is unless the value is an array of four.
void readPDFRect(const Revision& revision, const CObj& value, PDFRect& rect) {
    // The array and its corners may each be references, so both levels are resolved.
    const std::vector<CObj>& corners = revision.resolve(value).items;
    if (corners.size() != 4)
        return;
    const auto corner = [&](size_t index) { return static_cast<float>(revision.resolve(corners[index]).number); };
    rect = {corner(0), corner(1), corner(2), corner(3)};
}

}  // namespace

bool SignatureNumbers::first_meeting(const IndirectObject& signature, std::vector<PDFSigInfo>& records) {
    const auto [found, is_new] = m_met.try_emplace(signature.name.number, Met{&signature});
    // Objects are compared by address, so meeting the same object again, as when several revisions
    // show it, breaks nothing. If the first signature got no record, there is nothing to mark.
    if (!is_new && found->second.signature != &signature && found->second.record)
        records[*found->second.record].state = PDFValidator::kStateBroken;
    return is_new;
}

std::string value_block(char first_byte, std::string_view digest, std::string_view certificate,
                        std::string_view value) {
    std::string block(1, first_byte);
    for (const std::string_view item : {digest, certificate, value}) {
        const std::string length = std::to_string(item.size());
        // The count is a raw byte, the length is decimal text. Items of 20, 0 and 256 bytes give
        // byte 2 and "20", byte 1 and "0", byte 3 and "256", so the header takes 10 bytes with the
        // mark.
        block += static_cast<char>(length.size()) + length;
    }
    return block.append(digest).append(certificate).append(value);
}

PDFSigInfo CPDFSigVerify::new_record(SIG_FMT format, const IndirectObject& object) const {
    const CObj& dictionary = object.value;
    // The record points to the object and does not own it, so the object has to outlive the
    // record.
    PDFSigInfo record{.format = format,
                      .sig_attr = dictionary["SigAttr"].as_int(),
                      .page = dictionary["SigPage"].as_int(-1),
                      .object = &object};
    readPDFRect(m_document.current(), dictionary["Rect"], record.rect);
    return record;
}

void CPDFSigVerify::complete(PDFSigInfo& record, const SignedParts& parts, std::string_view value) {
    // Copied before the range is judged, so the record shows the numbers of a refused range too.
    // Surplus numbers are ignored and missing ones keep their defaults.
    for (size_t i = 0; i < std::min(parts.range.items.size(), record.byte_range.size()); ++i)
        record.byte_range[i] = parts.range.items[i].as_int();

    // PKCS#7 with SM3 has no digest here: it starts with the signer's identity, which only the caller can read.
    const bool has_digest = record.iDigAlg == DIG_ALG_SHA1 || record.iMsgFmt == MSG_FMT_PKCS1;
    const std::optional<SignedRanges> ranges = checked_ranges(parts);
    // Unset means that the range was refused or hashing failed. An empty digest is no failure: it
    // stands for a signature whose digest is left to the caller, and its state is still set below.
    std::optional<Bytes> digest;
    if (ranges)
        digest = has_digest ? m_digester.hashRangeStream(*ranges, record.iDigAlg, parts.certificate) : Bytes();

    if (digest) {
        // With the range 0, 1000, 3000, 500, lastEOF becomes 3500 and unbroken_end 1000.
        record.lastEOF = ranges->after.end;
        record.unbroken_end = ranges->before.end;
        record.state = state_for(record.lastEOF);
    } else {
        refused("Hash the hash range failed!", "an.m_obj.ObjNo", record.object->name.number);
    }
    const std::string certificate = record.iMsgFmt == MSG_FMT_PKCS1 ? base64_encode(parts.certificate) : "";
    // The block is built even after a failure, with an empty digest.
    record.value_block = value_block(kValueBlockMark, digest ? as_text(*digest) : "", certificate, value);
    if (record.format == SIG_FMT_VEMO2) {
        writeValue(LogTag::kInfo, "hash value length = ", "stemp", static_cast<int64_t>(digest ? digest->size() : 0));
        writeValue(LogTag::kInfo, "sigvalue length = ", "stemp", static_cast<int64_t>(value.size()));
        writeValue(LogTag::kInfo, "sig bulk length =", "m_sigValue.length()",
                   static_cast<int64_t>(record.value_block.size()));
    }
}

int CPDFSigVerify::state_for(int64_t lastEOF) const {
    return lastEOF == m_document.input().size() ? PDFValidator::kStateWhole : PDFValidator::kStateUpdated;
}

/// The range must start at the start of the file and leave out nothing but the digits of its own signature value.
/// Any other would let unsigned content pass as signed.
std::optional<SignedRanges> CPDFSigVerify::checked_ranges(const SignedParts& parts) const {
    const std::vector<CObj>& numbers = parts.range.items;
    const auto is_count = [](const CObj& number) { return number.is_integer() && number.as_int(-1) >= 0; };
    if (numbers.size() != 4 || !std::all_of(numbers.begin(), numbers.end(), is_count))
        return std::nullopt;

    // Numbers come in pairs of offset and length: 3000 and 500 give the span from 3000 to 3500.
    const auto part = [&](size_t index) {
        const int64_t offset = numbers[index].as_int();
        return Span{offset, offset + numbers[index + 1].as_int()};
    };
    const SignedRanges ranges{part(0), part(2)};
    const Span gap{ranges.before.end, ranges.after.begin};
    // These tests come before the read below: a hex string that fills the gap exactly has a
    // delimiter at each end, which the read leaves out.
    if (ranges.before.begin != 0 || ranges.after.end > m_document.input().size() ||
        parts.value.kind != CObj::Kind::kHexString || gap != parts.value.span)
        return std::nullopt;

    // Matching spans are not enough, because the digest does not cover the gap. Any byte in it
    // other than hex digits, spaces and line breaks, even a tab, is refused.
    const std::string digits = m_document.input().read({gap.begin + 1, gap.end - 1});
    if (digits.find_first_not_of("0123456789ABCDEFabcdef \r\n") != std::string::npos)
        return std::nullopt;
    return ranges;
}

}  // namespace pdfseal
