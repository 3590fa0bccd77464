#include <iostream>

#include "crypto/digest.h"
#include "key_folder.h"
#include "pad.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "seal_files.h"
#include "seal_picture.h"
#include "sim/options.h"

namespace {

constexpr char kUsage[] = R"(Makes certificates and keys for trying and testing.

provision authority AUTHORITY
    A new CA, with the certificates of the verification server and of its time stamps, in the folder AUTHORITY.

provision trust AUTHORITY
    Makes it the one authority that this user trusts, and its server the one that submissions are enciphered for.

provision pad AUTHORITY
    Lets the attached signing pad ask that authority's server for certificates. Prints its serial number.

provision key AUTHORITY FOLDER --name NAME --pin PIN
    A new key in FOLDER, which is plugged in while it lies in ~/.local/share/vemo_keys. Prints its container name.
    --type rsa|sm2
    --picture GIF                   in place of a seal drawn from the name
    --owner ID, --entity ID         in place of identifiers derived from the name; empty for none
    --valid-from S, --valid-until S in seconds from now
    --vid-pid 1209_0001

provision seal AUTHORITY FOLDER
    Writes a seal for office documents and web forms onto the key in FOLDER.
    --file ESEAL|stamp2             the signed form, or the older one that holds only a picture
    --name NAME                     in place of the name in the key's certificate
    --picture FILE                  a BMP, GIF, JPEG or PNG in place of a seal drawn from the name
    --id NUMBER
    --service URL                   makes it a managed seal, which that service must confirm at every use
    --permission NUMBER             in place of 1 for a managed seal and 0 for any other
)";

void trust(const sim::Authority& authority) {
    const platform::Path folder = platform::config_folder();
    sim::require(!folder.empty(), "this user has no configuration folder");
    sim::save(folder / "trust_anchors.pem", crypto::certificate_pem(authority.ca().certificate.get()));
    sim::save(folder / "serverCert.der", crypto::certificate_der(authority.server().certificate.get()));
}

Bytes picture_for(const sim::Options& options) {
    if (!options.has("picture"))
        return sim::draw_seal(options.required("name"));
    const auto picture = platform::read_file(options.text("picture"));
    sim::require(picture && as_text(*picture).starts_with("GIF8"), options.text("picture") + " is no GIF");
    return *picture;
}

sim::KeyOrder key_order(const sim::Options& options) {
    const std::string type = options.text("type", "rsa");
    if (type != "rsa" && type != "sm2")
        throw std::invalid_argument("--type is rsa or sm2");
    const std::string name = options.required("name");
    // A renewed certificate must name the same owner.
    const std::string person = to_hex(crypto::digest(crypto::Hash::kSha256, name)).substr(0, 16);
    const int64_t now = platform::system_clock().now();
    return {.name = name,
            .pin = options.required("pin"),
            .sm2 = type == "sm2",
            .owner_id = options.text("owner", "U" + person),
            .entity_id = options.text("entity", "E" + person),
            .vid_pid = options.text("vid-pid", "1209_0001"),
            .valid_from = now + options.number("valid-from", -sim::kDay),
            .valid_until = now + options.number("valid-until", sim::kTenYears),
            .picture = picture_for(options)};
}

void write_seal(const sim::Authority& authority, const platform::Path& key_folder, const sim::Options& options) {
    const std::string file = options.text("file", "ESEAL");
    if (file != "ESEAL" && file != "stamp2")
        throw std::invalid_argument("--file is ESEAL or stamp2");
    const std::string name = options.text("name", sim::holder_of(key_folder));
    const auto picture =
        options.has("picture") ? platform::read_file(options.text("picture")) : sim::draw_office_seal(name);
    sim::require(picture.has_value(), "cannot read " + options.text("picture"));

    const sim::SealOrder order{.id = static_cast<int32_t>(options.number("id", 1)),
                               .name = name,
                               .service_url = options.text("service"),
                               .permission = static_cast<uint8_t>(options.number("permission", options.has("service"))),
                               .picture = *picture};
    sim::save(key_folder / "files" / file,
              file == "ESEAL" ? sim::eseal_file(order, authority) : sim::stamp_file(order));
}

void run(const sim::Options& options) {
    const auto& words = options.words();
    const auto is = [&](std::string_view verb, size_t folders) {
        return words.size() == 1 + folders && words[0] == verb;
    };
    if (is("authority", 1))
        sim::Authority::create(words[1]);
    else if (is("trust", 1))
        trust(sim::Authority(words[1]));
    else if (is("pad", 1))
        std::cout << sim::register_attached_pad(sim::Authority(words[1])) << '\n';
    else if (is("key", 2))
        std::cout << sim::make_key_folder(sim::Authority(words[1]), key_order(options), words[2]) << '\n';
    else if (is("seal", 2))
        write_seal(sim::Authority(words[1]), words[2], options);
    else
        throw std::invalid_argument("no such command");
}

}  // namespace

int main(int argc, char** argv) {
    return sim::run_tool(argc, argv,
                         {"name", "pin", "type", "picture", "owner", "entity", "valid-from", "valid-until", "vid-pid",
                          "file", "id", "service", "permission"},
                         kUsage, run);
}
