/*
 * Verifies the signatures of a document and hands out what was found. verifyDoc has to run first;
 * until then the getters return kNotVerified. Each getter names a PDFSigInfo field by a member
 * pointer, and with_record finds the record for the index, so the checks are the same for all of
 * them. Indices start at 0, in the order of getSigInfos.
 */
#include <algorithm>

#include "seal_kit_impl.h"

using namespace pdfseal;

namespace {

/// Hands the record of the signature to `work`.
template <typename Work>
unsigned with_record(CPdfSealKitImpl& validator, int index, Work work) {
    if (!validator.verification())
        return failure(kNotVerified);
    const std::vector<PDFSigInfo>& records = validator.verification()->getSigInfos();
    // The sign is tested before the cast, which would turn -1 into a huge number. With two
    // records, 0 and 1 are valid. The reference passed on points into the verification's own list
    // and is meant for use within the call.
    if (index < 0 || static_cast<size_t>(index) >= records.size())
        return failure(kBadIndex, "sigIndex", index);
    return work(records[static_cast<size_t>(index)]);
}

// The field is chosen by a member pointer, so the text getters below differ in that one argument.
// Null or short buffers are left to copy_text.
unsigned get_text(CPdfSealKitImpl& validator, int index, std::string PDFSigInfo::*field, char* buffer, int* length) {
    return with_record(validator, index,
                       [&](const PDFSigInfo& record) { return copy_text(record.*field, buffer, length); });
}

// Field and Value are separate types so that a field can be stored in a variable of another type
// it converts to.
template <typename Field, typename Value>
unsigned get_value(CPdfSealKitImpl& validator, int index, Field PDFSigInfo::*field, Value* value) {
    // The null test sits inside the lookup, so a missing verification or a bad index is reported
    // ahead of a null pointer. When the call fails, the caller's variable is not written.
    return with_record(validator, index, [&](const PDFSigInfo& record) -> unsigned {
        if (!value)
            return failure(kBadArgument);
        *value = record.*field;
        return kOk;
    });
}

/// The same, leaving -1 when there is no such signature.
template <typename Value>
unsigned get_or_unset(CPdfSealKitImpl& validator, int index, Value PDFSigInfo::*field, Value& value) {
    // Set before the lookup, so the -1 also remains when verifyDoc has not run, and no value from
    // an earlier call is taken for a result.
    value = static_cast<Value>(-1);
    return get_value(validator, index, field, &value);
}

/// Version 1 records neither a range nor a length.
template <typename Work>
unsigned with_ranged_record(CPdfSealKitImpl& validator, int index, Work work) {
    // A version 1 signature gets kBadIndex although its index exists, so that code alone does not
    // mean the end of the list.
    return with_record(validator, index, [&](const PDFSigInfo& record) -> unsigned {
        return record.format == SIG_FMT_VEMO1 ? kBadIndex : work(record);
    });
}

}  // namespace

PDFValidator::PDFValidator(const SIG_FMT& formats) : m_impl(std::make_shared<CPdfSealKitImpl>(formats)) {}

unsigned PDFValidator::parseDoc(char* src, const long& len, const char* password, const int&) {
    return m_impl->parseDoc(given(src, len), password);
}

unsigned PDFValidator::getDocID(char* id1, int& len1, char* id2, int& len2) {
    return m_impl->getDocID(id1, len1, id2, len2);
}

unsigned PDFValidator::verifyDoc() {
    return m_impl->verifyDoc();
}

unsigned PDFValidator::getSigCount(int* count) const {
    // Does not go through with_record, as no index is involved. A document verified without
    // finding a signature gives 0 and kOk.
    if (!m_impl->verification())
        return failure(kNotVerified);
    if (!count)
        return failure(kBadArgument);
    *count = static_cast<int>(m_impl->verification()->getSigInfos().size());
    return kOk;
}

unsigned PDFValidator::getSigNote(int index, char* buf, int* len) {
    return get_text(*m_impl, index, &PDFSigInfo::note, buf, len);
}

unsigned PDFValidator::getExtNote(int index, char* buf, int* len) {
    return get_text(*m_impl, index, &PDFSigInfo::extend_note, buf, len);
}

unsigned PDFValidator::getSigTime(int index, char* buf, int* len) {
    return get_text(*m_impl, index, &PDFSigInfo::time, buf, len);
}

unsigned PDFValidator::getSigValue(int index, char* buf, int* len) {
    return get_text(*m_impl, index, &PDFSigInfo::value_block, buf, len);
}

unsigned PDFValidator::getSigReason(int index, char* buf, int* len) {
    return get_text(*m_impl, index, &PDFSigInfo::reason, buf, len);
}

unsigned PDFValidator::getSigLocation(int index, char* buf, int* len) {
    return get_text(*m_impl, index, &PDFSigInfo::location, buf, len);
}

unsigned PDFValidator::getSigContact(int index, char* buf, int* len) {
    return get_text(*m_impl, index, &PDFSigInfo::contact, buf, len);
}

unsigned PDFValidator::getSigTitle(int index, char* buf, int* len) {
    return get_text(*m_impl, index, &PDFSigInfo::title, buf, len);
}

unsigned PDFValidator::getSigFormat(int index, int* format) {
    return get_value(*m_impl, index, &PDFSigInfo::format, format);
}

unsigned PDFValidator::getSigAlg(int index, SIG_ALG& alg) {
    return get_or_unset(*m_impl, index, &PDFSigInfo::iSigAlg, alg);
}

unsigned PDFValidator::getDigAlg(int index, DIG_ALG& alg) {
    return get_or_unset(*m_impl, index, &PDFSigInfo::iDigAlg, alg);
}

unsigned PDFValidator::getMsgFmt(int index, MSG_FMT& format) {
    return get_or_unset(*m_impl, index, &PDFSigInfo::iMsgFmt, format);
}

unsigned PDFValidator::getSigAttr(int index, int& attribute) {
    return get_or_unset(*m_impl, index, &PDFSigInfo::sig_attr, attribute);
}

unsigned PDFValidator::getSigState(int index, int* state) {
    return get_value(*m_impl, index, &PDFSigInfo::state, state);
}

unsigned PDFValidator::getSigPage(int index, int* page) {
    return get_value(*m_impl, index, &PDFSigInfo::page, page);
}

unsigned PDFValidator::getSigPos(int index, PDFRect& rect) {
    // On failure `rect` keeps what the caller had in it; there is no unset value as with the
    // algorithms.
    return get_value(*m_impl, index, &PDFSigInfo::rect, &rect);
}

unsigned PDFValidator::getByteRange(int index, int* const range4) {
    return with_ranged_record(*m_impl, index, [&](const PDFSigInfo& record) {
        // Reached after the index and the format have passed, so a version 1 record gives
        // kBadIndex even for a null pointer.
        if (!range4)
            return kBadArgument;
        // Copies the whole of byte_range, so the caller's array must have room for all its
        // numbers.
        std::copy(record.byte_range.begin(), record.byte_range.end(), range4);
        return kOk;
    });
}

unsigned PDFValidator::getOrigLenth(int index, int& length) {
    // Set first, so every failure leaves -1, including the one for a version 1 signature.
    length = -1;
    return with_ranged_record(*m_impl, index, [&](const PDFSigInfo& record) {
        length = record.original_length;
        return kOk;
    });
}

unsigned PDFValidator::verifySigUpdate(int index, SIG_FMT format) {
    const PDFSigTraceScope trace("CPdfSealKitImpl::verifySigUpdate");
    // A signature has exactly one format, so a value that stands for none of the three cannot
    // match a record.
    const bool is_one_format = format == SIG_FMT_VEMO1 || format == SIG_FMT_VEMO2 || format == SIG_FMT_STD;
    // A value in range that is not one of the three formats is refused here once a verification
    // exists. Before that it passes, and with_record answers kNotVerified, which tells the caller
    // of the missing step first.
    if (format < SIG_FMT_VEMO1 || format > SIG_FMT_ALL || (m_impl->verification() && !is_one_format))
        return failure(kBadSigFmt, "sf", format);

    return with_record(*m_impl, index, [&](const PDFSigInfo& record) -> unsigned {
        // The format must be that of the record: asking with SIG_FMT_STD about a version 2
        // signature gives kBadIndex, and the update check is not run.
        if (record.format != format)
            return failure(kBadIndex, "sigIndex", index);
        // What cannot be judged is not permitted.
        const unsigned code =
            guarded([&] { return m_impl->verification()->verifySigUpdate(record) ? kOk : kVerifyFailed; });
        // Any other code that guarded returns is folded into kVerifyFailed, so once index and
        // format have matched the caller sees one of two answers.
        return code == kOk ? kOk : kVerifyFailed;
    });
}
