/*
 * Converts between a live sealing and its storable fields, one method for each direction; picHash,
 * m_bSignBookmark and m_signType are left alone by both.
 */
#include "eseal/common_seal_fields.h"

#include "common/base64.h"
#include "eseal/protected_password.h"
#include "eseal/sign_util.h"
#include "platform/text.h"

namespace eseal {

void CommonSealFields::store_sealing(const CSignUtil& engine, const std::string& password, const std::string& note) {
    signatureData = engine.signature_text();
    const ByteView copy = engine.kept_copy();
    // Counts the raw bytes, not the Base64 text: a copy of 328 bytes gives 328 here and 440
    // characters in sHeader.
    headerLength = static_cast<int32_t>(copy.size());
    sHeader = base64_encode(copy);
    // When the key cannot be had the field becomes empty, so the password is dropped rather than
    // kept in clear.
    m_sDocProtectedPass = protected_password::stored_form(password).value_or(std::string());
    m_sNote = platform::to_gbk(note);
}

void CommonSealFields::load_sealing(CSignUtil& engine, std::string& password, std::string& note) const {
    engine.set_signature_text(signatureData);
    engine.set_kept_copy(base64_decode(sHeader), headerLength);
    password = protected_password::from_stored_form(m_sDocProtectedPass);
    note = platform::from_gbk(m_sNote);
}

}  // namespace eseal
