/*
 * Obtains time stamps for a signature value and checks them. fetch_time_stamp sends the
 * signature's digest with a random nonce, matches the nonce in the reply and passes the token
 * through checked_stamp_time before returning it. checked_stamp_time shows that a token is intact
 * and belongs to the signature, but not that its signer is trusted. stamp_signer_trust judges
 * that, verifies no signature itself and needs the time that checked_stamp_time returned, so it
 * comes second.
 */
#include "time_stamp.h"

#include <openssl/ts.h>

#include <algorithm>

#include "crypto/random.h"
#include "failure.h"
#include "pkcs7.h"
#include "server.h"

namespace ql {
namespace {

using crypto::Owned;

constexpr size_t kNonceSize = 8;

Bytes make_query(Bytes digest, crypto::Hash hash, const ASN1_INTEGER* nonce) {
    const Owned<TS_REQ, TS_REQ_free> query(TS_REQ_new());
    require(query != nullptr, kInternalError, "cannot make a time-stamp query");
    TS_MSG_IMPRINT* imprint = TS_REQ_get_msg_imprint(query.get());
    X509_ALGOR_set_md(TS_MSG_IMPRINT_get_algo(imprint), EVP_get_digestbyname(crypto::name_of(hash)));
    // The certificate is asked for because later steps use the one inside the token:
    // stamp_signer_trust reads the signer from there. The query still owns the imprint, so filling
    // it in changes the query.
    require(TS_REQ_set_version(query.get(), 1) && TS_REQ_set_cert_req(query.get(), 1) &&
                TS_REQ_set_nonce(query.get(), nonce) &&
                TS_MSG_IMPRINT_set_msg(imprint, digest.data(), static_cast<int>(digest.size())),
            kInternalError, "cannot fill in a time-stamp query");
    return crypto::to_der(query.get(), i2d_TS_REQ);
}

bool is_imprint_of(TS_MSG_IMPRINT* imprint, ByteView signature) {
    // The hash is the one that the token names, so the caller need not know which was asked for.
    // An unknown algorithm gives null, which must be tested before digest_of runs.
    const EVP_MD* hash = EVP_get_digestbyobj(TS_MSG_IMPRINT_get_algo(imprint)->algorithm);
    const ByteView digest = crypto::view_of(TS_MSG_IMPRINT_get_msg(imprint));
    return hash && !digest.empty() && std::ranges::equal(digest, digest_of(signature, hash));
}

}  // namespace

Bytes fetch_time_stamp(ByteView signature, crypto::Hash hash) {
    const Owned<ASN1_INTEGER, ASN1_INTEGER_free> nonce(
        BN_to_ASN1_INTEGER(crypto::big_number(crypto::random_bytes(kNonceSize)).get(), nullptr));
    const Bytes reply = server::time_stamp(make_query(crypto::digest(hash, signature), hash, nonce.get()));

    // A response that grants nothing has no information.
    const auto response = crypto::from_der<TS_RESP_free>(reply, d2i_TS_RESP);
    const TS_TST_INFO* information = response ? TS_RESP_get_tst_info(response.get()) : nullptr;
    const ASN1_INTEGER* echoed = information ? TS_TST_INFO_get_nonce(information) : nullptr;
    // An unreadable reply, one without information and one without a nonce all leave echoed null
    // and fail here too.
    require(echoed && ASN1_INTEGER_cmp(echoed, nonce.get()) == 0, kServerAnswerWrong,
            "the server did not grant this time stamp");
    Bytes token = crypto::to_der<PKCS7>(TS_RESP_get_token(response.get()), i2d_PKCS7);
    // Called for the Failure it may throw; the time is not needed here.
    checked_stamp_time(token, signature);
    return token;
}

int64_t checked_stamp_time(ByteView token, ByteView signature) {
    const SignedData stamp(token);
    const auto information = crypto::from_der<TS_TST_INFO_free>(stamp.content(), d2i_TS_TST_INFO);
    // The information is decoded before the signature is verified, but nothing is read from it
    // until this check passes.
    require(stamp.content_type() == NID_id_smime_ct_TSTInfo && information && stamp.verifies(stamp.content()),
            kTimeStampNotValid, "the time stamp is damaged");
    require(is_imprint_of(TS_TST_INFO_get_msg_imprint(information.get()), signature), kTimeStampNotValid,
            "the time stamp is for another signature");
    const auto time = crypto::seconds_of(TS_TST_INFO_get_time(information.get()));
    require(time.has_value(), kTimeStampNotValid, "the time stamp holds no time");
    return *time;
}

crypto::TrustVerdict stamp_signer_trust(ByteView token, int64_t time) {
    const SignedData stamp(token);
    return crypto::Authorities::configured().vouch_for(crypto::certificate_der(stamp.certificate()),
                                                       stamp.certificates(), time, crypto::Role::kTimeStamper);
}

}  // namespace ql
