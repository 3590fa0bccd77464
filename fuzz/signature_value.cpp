#include "evidence/cert_oid.h"
#include "failure.h"
#include "pkcs7.h"
#include "time_stamp.h"

// A PDF brings the signature value, the certificate with its evidence, and the time stamp.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const ql::SignedData signed_data({data, size});
        signed_data.verifies("content");
        crypto::name_part(X509_get_subject_name(signed_data.certificate()), NID_commonName);
        CertOID evidence;
        CertOIDParser::parse_cert_oid(evidence,
                                      crypto::extension_text(signed_data.certificate(), kEvidenceOid).value_or(""));
        ql::checked_stamp_time(signed_data.time_stamp_token(), signed_data.signature());
    } catch (const ql::Failure&) {
        return 0;
    }
    return 0;
}
