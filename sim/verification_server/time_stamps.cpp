#include <openssl/ts.h>

#include "crypto/random.h"
#include "service.h"

namespace sim {
namespace {

/// It lies in the arc for examples: these stamps promise nothing.
constexpr char kPolicy[] = "2.999.1";
constexpr size_t kSerialNumberSize = 15;

ASN1_INTEGER* random_serial_number(TS_RESP_CTX*, void*) {
    return BN_to_ASN1_INTEGER(crypto::big_number(crypto::random_bytes(kSerialNumberSize)).get(), nullptr);
}

int tell_time(TS_RESP_CTX*, void* moment, long* seconds, long* microseconds) {
    *seconds = *static_cast<int64_t*>(moment);
    *microseconds = 0;
    return 1;
}

}  // namespace

Bytes Service::stamp_time(ByteView query) const {
    const crypto::Owned<TS_RESP_CTX, TS_RESP_CTX_free> owned(TS_RESP_CTX_new());
    const crypto::Owned<ASN1_OBJECT, ASN1_OBJECT_free> policy(OBJ_txt2obj(kPolicy, /*no_name=*/1));
    TS_RESP_CTX* context = owned.get();
    require(context && TS_RESP_CTX_set_signer_cert(context, m_time_stamper.certificate.get()) &&
                TS_RESP_CTX_set_signer_key(context, m_time_stamper.key.get()) &&
                TS_RESP_CTX_set_ess_cert_id_digest(context, EVP_sha256()) &&
                TS_RESP_CTX_set_def_policy(context, policy.get()),
            "cannot set up the time-stamp service");
    for (const EVP_MD* hash : {EVP_sha1(), EVP_sha256(), EVP_sha384(), EVP_sha512(), EVP_sm3()})
        TS_RESP_CTX_add_md(context, hash);
    int64_t moment = now();
    TS_RESP_CTX_set_time_cb(context, tell_time, &moment);
    TS_RESP_CTX_set_serial_cb(context, random_serial_number, nullptr);

    const crypto::Owned<BIO, BIO_free> input(BIO_new_mem_buf(query.data(), static_cast<int>(query.size())));
    const crypto::Owned<TS_RESP, TS_RESP_free> response(TS_RESP_create_response(context, input.get()));
    require(response != nullptr, "cannot make a time stamp");
    return crypto::to_der(response.get(), i2d_TS_RESP);
}

}  // namespace sim
