#include <openssl/rsa.h>

#include <algorithm>
#include <string>

#include "crypto/signature.h"
#include "der.h"
#include "failure.h"
#include "pkcs7.h"

namespace ql {
namespace {

/// The content of a value of this ASN.1 type; empty for any other. That of a sequence includes its header.
ByteView content_of(const ASN1_TYPE* value, int type) {
    return value && value->type == type ? crypto::view_of(value->value.asn1_string) : ByteView();
}

/// OpenSSL reads the usual form itself, and leaves that of GM/T 0010, which is the same inside, unopened.
PKCS7_SIGNED* unwrap(ByteView der) {
    const auto outer = crypto::from_der<PKCS7_free>(der, d2i_PKCS7);
    if (outer && PKCS7_type_is_signed(outer.get()))
        return std::exchange(outer->d.sign, nullptr);
    if (!outer ||
        crypto::to_der<ASN1_OBJECT>(outer->type, i2d_ASN1_OBJECT) != der::object_identifier(kSm2Pkcs7.signed_data))
        return nullptr;
    return crypto::from_der<PKCS7_SIGNED_free>(content_of(outer->d.other, V_ASN1_SEQUENCE), d2i_PKCS7_SIGNED).release();
}

/// As they were signed: as a set, in the order in which they stand.
Bytes encoded_attributes(const PKCS7_SIGNER_INFO* signer) {
    unsigned char* encoded = nullptr;
    const int size = ASN1_item_i2d(reinterpret_cast<const ASN1_VALUE*>(signer->auth_attr), &encoded,
                                   ASN1_ITEM_rptr(PKCS7_ATTR_VERIFY));
    Bytes bytes(encoded, encoded + std::max(size, 0));
    OPENSSL_free(encoded);
    return bytes;
}

using PssParameters = crypto::Owned<RSA_PSS_PARAMS, RSA_PSS_PARAMS_free>;

/// The parameters of a PSS signature; none where they are absent, which stands for their defaults.
PssParameters pss_parameters(const ASN1_TYPE* parameter) {
    return PssParameters(
        parameter ? static_cast<RSA_PSS_PARAMS*>(ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(RSA_PSS_PARAMS), parameter))
                  : nullptr);
}

/// The salt length that the parameters state: 20 bytes where they state none.
int pss_salt_length(const ASN1_TYPE* parameter) {
    constexpr int kDefault = 20;
    const PssParameters pss = pss_parameters(parameter);
    return pss && pss->saltLength ? static_cast<int>(ASN1_INTEGER_get(pss->saltLength)) : kDefault;
}

/// With the mask made by MGF1 of the same digest, and the salt length that the parameters state.
bool verify_pss(EVP_PKEY* key, const EVP_MD* hash, const ASN1_TYPE* parameters, ByteView digest, ByteView signature) {
    const int salt_length = pss_salt_length(parameters);
    const crypto::KeyContext context(key ? EVP_PKEY_CTX_new(key, nullptr) : nullptr);
    return context && salt_length >= 0 && EVP_PKEY_verify_init(context.get()) > 0 &&
           EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PSS_PADDING) > 0 &&
           EVP_PKEY_CTX_set_signature_md(context.get(), hash) > 0 &&
           EVP_PKEY_CTX_set_rsa_mgf1_md(context.get(), hash) > 0 &&
           EVP_PKEY_CTX_set_rsa_pss_saltlen(context.get(), salt_length) > 0 &&
           EVP_PKEY_verify(context.get(), signature.data(), signature.size(), digest.data(), digest.size()) == 1;
}

bool is_absent_or_null(const ASN1_TYPE* parameter) {
    return !parameter || parameter->type == V_ASN1_NULL;
}

/// The digests that the suite signs and checks with. Others, and names that OpenSSL also takes for digests, such as
/// those of signature algorithms, are refused.
const EVP_MD* known_digest(const X509_ALGOR* algorithm) {
    constexpr int kKnown[] = {NID_sha1, NID_sha224, NID_sha256, NID_sha384, NID_sha512, NID_sm3};
    const int nid = OBJ_obj2nid(algorithm->algorithm);
    if (std::find(std::begin(kKnown), std::end(kKnown), nid) == std::end(kKnown) ||
        !is_absent_or_null(algorithm->parameter))
        return nullptr;
    return EVP_get_digestbynid(nid);
}

std::string dotted(const ASN1_OBJECT* object) {
    char text[80] = {};
    return OBJ_obj2txt(text, sizeof text, object, 1) > 0 ? text : "";
}

/// Whether a signature algorithm that names its digest, say sha256WithRSAEncryption, names this one for a key of
/// this kind.
bool names_digest_for_key(int signature_nid, int digest_nid, int key_nid) {
    int named_digest = NID_undef;
    int named_key = NID_undef;
    return OBJ_find_sigid_algs(signature_nid, &named_digest, &named_key) && named_digest == digest_nid &&
           named_key == key_nid;
}

/// The digest and the mask's digest (MGF1 of SHA-1 where they name none) must both be the signer's.
bool has_pss_parameters_for(const ASN1_TYPE* parameter, int digest_nid) {
    if (!parameter)
        return digest_nid == NID_sha1;
    const PssParameters pss = pss_parameters(parameter);
    if (!pss || (pss->trailerField && ASN1_INTEGER_get(pss->trailerField) != 1))
        return false;
    int mask_digest = NID_sha1;
    if (const X509_ALGOR* mask = pss->maskGenAlgorithm) {
        const crypto::Owned<X509_ALGOR, X509_ALGOR_free> hash(
            OBJ_obj2nid(mask->algorithm) == NID_mgf1 && mask->parameter
                ? static_cast<X509_ALGOR*>(ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(X509_ALGOR), mask->parameter))
                : nullptr);
        if (!hash)
            return false;
        mask_digest = OBJ_obj2nid(hash->algorithm);
    }
    return (pss->hashAlgorithm ? OBJ_obj2nid(pss->hashAlgorithm->algorithm) : NID_sha1) == digest_nid &&
           mask_digest == digest_nid;
}

/// The signer's algorithm identifiers are not signed: each must be one that the suite knows, fit the key, and name
/// the digest that the signer names.
bool has_known_algorithm(const PKCS7_SIGNER_INFO* signer, const EVP_PKEY* key, int digest_nid) {
    const X509_ALGOR* algorithm = signer->digest_enc_alg;
    const int nid = OBJ_obj2nid(algorithm->algorithm);
    if (crypto::is_sm2(key)) {
        constexpr std::string_view kSm2Signatures[] = {"1.2.156.10197.1.301.1", "1.2.156.10197.1.301",
                                                       "1.2.156.10197.1.501"};
        return digest_nid == NID_sm3 && is_absent_or_null(algorithm->parameter) &&
               std::ranges::find(kSm2Signatures, dotted(algorithm->algorithm)) != std::end(kSm2Signatures);
    }
    if (crypto::is_rsa(key)) {
        if (nid == NID_rsassaPss)
            return has_pss_parameters_for(algorithm->parameter, digest_nid);
        return is_absent_or_null(algorithm->parameter) &&
               (nid == NID_rsaEncryption || names_digest_for_key(nid, digest_nid, NID_rsaEncryption));
    }
    if (key && EVP_PKEY_is_a(key, "EC"))
        return is_absent_or_null(algorithm->parameter) &&
               (nid == NID_X9_62_id_ecPublicKey || names_digest_for_key(nid, digest_nid, NID_X9_62_id_ecPublicKey));
    return false;
}

}  // namespace

Bytes digest_of(ByteView bytes, const EVP_MD* hash) {
    Bytes digest(EVP_MAX_MD_SIZE);
    unsigned size = 0;
    digest.resize(EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, hash, nullptr) ? size : 0);
    return digest;
}

SignedData::SignedData(ByteView der) : m_data(unwrap(der)) {
    require(m_data && sk_PKCS7_SIGNER_INFO_num(m_data->signer_info) == 1, kSignatureUnreadable,
            "not PKCS#7 signed data with one signer");
    m_signer = sk_PKCS7_SIGNER_INFO_value(m_data->signer_info, 0);
    m_certificate = X509_find_by_issuer_and_serial(m_data->cert, m_signer->issuer_and_serial->issuer,
                                                   m_signer->issuer_and_serial->serial);
    require(m_certificate != nullptr, kSignatureUnreadable, "the signer's certificate is not in the PKCS#7");
}

std::vector<Bytes> SignedData::certificates() const {
    std::vector<Bytes> all;
    for (int i = 0; i < sk_X509_num(m_data->cert); ++i)
        all.push_back(crypto::certificate_der(sk_X509_value(m_data->cert, i)));
    return all;
}

ByteView SignedData::signature() const {
    return crypto::view_of(m_signer->enc_digest);
}

ByteView SignedData::content() const {
    return crypto::view_of(PKCS7_get_octet_string(m_data->contents));
}

int SignedData::content_type() const {
    return OBJ_obj2nid(m_data->contents->type);
}

ByteView SignedData::time_stamp_token() const {
    return content_of(PKCS7_get_attribute(m_signer, NID_id_smime_aa_timeStampToken), V_ASN1_SEQUENCE);
}

const EVP_MD* SignedData::checked_digest() const {
    const EVP_MD* hash = known_digest(m_signer->digest_alg);
    if (!hash || !is_listed_digest(m_signer->digest_alg) ||
        !has_known_algorithm(m_signer, X509_get0_pubkey(m_certificate), EVP_MD_get_type(hash)))
        return nullptr;
    return hash;
}

bool SignedData::verifies(ByteView content, Sm2Digest sm2_digest) const {
    const EVP_MD* hash = checked_digest();
    if (!hash)
        return false;
    if (sk_X509_ATTRIBUTE_num(m_signer->auth_attr) <= 0)
        return key_signed(content, hash, sm2_digest);
    return attributes_describe(digest_of(content, hash)) && key_signed(encoded_attributes(m_signer), hash, sm2_digest);
}

std::optional<bool> SignedData::verifies_sha1(ByteView sha1, Sm2Digest sm2_digest) const {
    const EVP_MD* hash = checked_digest();
    if (!hash)
        return false;
    if (EVP_MD_get_type(hash) != NID_sha1)
        return std::nullopt;
    if (sk_X509_ATTRIBUTE_num(m_signer->auth_attr) > 0)
        return attributes_describe(sha1) && key_signed(encoded_attributes(m_signer), hash, sm2_digest);
    EVP_PKEY* key = X509_get0_pubkey(m_certificate);
    if (crypto::is_sm2(key) && sm2_digest == Sm2Digest::kWithIdentity)
        return std::nullopt;
    if (OBJ_obj2nid(m_signer->digest_enc_alg->algorithm) == NID_rsassaPss)
        return verify_pss(key, hash, m_signer->digest_enc_alg->parameter, sha1, signature());
    return crypto::verify_digest(key, sha1, signature());
}

/// The signed data lists every digest that its signers use.
bool SignedData::is_listed_digest(const X509_ALGOR* digest) const {
    for (int i = 0; i < sk_X509_ALGOR_num(m_data->md_algs); ++i) {
        if (OBJ_cmp(sk_X509_ALGOR_value(m_data->md_algs, i)->algorithm, digest->algorithm) == 0)
            return true;
    }
    return false;
}

bool SignedData::attributes_describe(ByteView content_digest) const {
    const ByteView digest =
        content_of(PKCS7_get_signed_attribute(m_signer, NID_pkcs9_messageDigest), V_ASN1_OCTET_STRING);
    return !digest.empty() && std::ranges::equal(digest, content_digest);
}

bool SignedData::key_signed(ByteView message, const EVP_MD* hash, Sm2Digest sm2_digest) const {
    EVP_PKEY* key = X509_get0_pubkey(m_certificate);
    if (OBJ_obj2nid(m_signer->digest_enc_alg->algorithm) == NID_rsassaPss)
        return verify_pss(key, hash, m_signer->digest_enc_alg->parameter, digest_of(message, hash), signature());
    const bool with_identity = crypto::is_sm2(key) && sm2_digest == Sm2Digest::kWithIdentity;
    const Bytes digest =
        with_identity ? crypto::digest_to_sign(key, message, crypto::Hash::kSm3) : digest_of(message, hash);
    return crypto::verify_digest(key, digest, signature());
}

}  // namespace ql
