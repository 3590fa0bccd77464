#include "key_folder.h"

#include "crypto/private_key.h"
#include "crypto/random.h"
#include "crypto/rsa.h"
#include "crypto/sm2.h"
#include "platform/text.h"

namespace sim {
namespace {

constexpr char kOwnerExtension[] = "2.16.840.1.113732.2";
constexpr char kEntityExtension[] = "1.2.86.11.7.1.8";

}  // namespace

std::string make_key_folder(const Authority& authority, const KeyOrder& order, const platform::Path& folder) {
    require(!std::filesystem::exists(folder), folder.native() + " already exists");
    const crypto::Key key = order.sm2 ? crypto::sm2::generate() : crypto::rsa::generate(kRsaBits);
    CertificateOrder wanted{Purpose::kSigning, order.name, key.get(), order.valid_from, order.valid_until};
    if (!order.owner_id.empty())
        wanted.extensions[kOwnerExtension] = order.owner_id;
    if (!order.entity_id.empty())
        wanted.extensions[kEntityExtension] = order.entity_id;

    save(folder / "certificate.pem", crypto::certificate_pem(authority.issue(wanted).get()));
    save(folder / "private_key.pem", crypto::locked_private_key_pem(key.get(), platform::to_gbk(order.pin)));
    save(folder / "files" / "seal.gif", order.picture);

    // This file makes the folder a key, so it comes last.
    const std::string id = "C" + to_hex(crypto::random_bytes(4));
    const std::string serial = to_hex(crypto::random_bytes(8));
    save(folder / "key.ini", "[Key]\nSerial=" + serial + "\nContainer=" + id + "\nVidPid=" + order.vid_pid + '\n');
    return id + '/' + serial;
}

}  // namespace sim
