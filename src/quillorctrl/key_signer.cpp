/*
 * Signs with the first connected USB key through the certificate-application library. The first
 * device serial leads to a container on that key; acquire_certificate() remembers this container
 * and sign() uses it, so they must be called in that order. The checks made before signing and the
 * seal picture find the key by the same steps.
 */
#include "certlib/zrq_util.h"
#include "common/log.h"
#include "failure.h"
#include "signer.h"

namespace ql {
namespace {

std::string with_error(const std::string& text, const ZRQUtil& library) {
    return text + ", rv = " + num_to_str(library.last_error(), 8, 16);
}

// Nothing both when the library fails to list the devices and when the list is empty.
std::optional<std::string> first_serial(ZRQUtil& library) {
    const auto serials = library.device_serials();
    return serials && !serials->empty() ? std::optional(serials->front()) : std::nullopt;
}

std::optional<std::string> container_on(ZRQUtil& library, const std::string& serial) {
    for (const KeyUser& user : library.users().value_or(std::vector<KeyUser>())) {
        // The slash is part of the comparison so that one serial cannot match the tail of another:
        // for serial "12", "A/12" fits but "A/312" does not.
        if (user.container.ends_with('/' + serial))
            return user.container;
    }
    return std::nullopt;
}

// Only the first key counts: if it has no container, this throws kKeyNotConnected even when a
// second key has one.
std::string first_container(ZRQUtil& library) {
    const auto serial = first_serial(library);
    const auto container = serial ? container_on(library, *serial) : std::nullopt;
    require(container.has_value(), kKeyNotConnected, with_error("no key is connected", library));
    return *container;
}

Code code_for_signing_error(int32_t error) {
    switch (error) {
        case zrq::kNoSuchKey: return kKeyNotConnected;
        case zrq::kNotLoggedIn: return kPinNotGiven;
        case zrq::kLocked: return kKeyLocked;
        default: return kSigningFailed;
    }
}

class KeySigner final : public Signer {
public:
    explicit KeySigner(ZRQUtil& library) : m_library(library) {}

    void acquire_certificate(const CertOID& /*evidence*/) override {
        m_container = first_container(m_library);
        // A failed export becomes empty bytes, which give no certificate, so both cases end in the
        // check below.
        m_certificate = crypto::certificate_from_der(m_library.export_certificate(m_container).value_or(Bytes()));
        require(m_certificate != nullptr, kNoCertificate, with_error("the key gives no certificate", m_library));
    }

    Bytes sign(ByteView digest) override {
        auto signature = m_library.sign_digest(m_container, digest);
        // The library's error decides the code, so that a missing PIN or a locked key can be told
        // from other failures, which become kSigningFailed.
        require(signature.has_value(), code_for_signing_error(m_library.last_error()),
                with_error("the key did not sign", m_library));
        return std::move(*signature);
    }

private:
    ZRQUtil& m_library;
    std::string m_container;
};

}  // namespace

std::unique_ptr<Signer> make_key_signer(ZRQUtil& library) {
    return std::make_unique<KeySigner>(library);
}

// Goes from the general to the particular, so that the code names the first thing amiss. The order
// also matters for safety of access: `*found` may be read only after its has_value() check. A key
// of the right type without a container gives kWrongKeyType as well.
void check_first_key(ZRQUtil& library, KeyType type) {
    const auto serial = first_serial(library);
    require(serial.has_value(), kNoKeyFound, with_error("no key found", library));
    const auto found = library.device_info(*serial, zrq::kDeviceKeyType);
    require(found.has_value(), kKeyUnreadable, with_error("cannot read the key's information", library));
    require(*found == (type == KeyType::kRsa ? "RSA" : "SM2"), kWrongKeyType, "the first key is of type " + *found);
    require(container_on(library, *serial).has_value(), kWrongKeyType, "the first key is empty");
}

// A key without a picture gives empty bytes, while a missing key throws from first_container().
Bytes picture_of_first_key(ZRQUtil& library) {
    return library.read_file(first_container(library), zrq::kSealPictureFile).value_or(Bytes());
}

}  // namespace ql
