/*
 * Plays a smart-card token: process splits the raw bytes into a Command, dispatch picks a handler
 * by the header, and the handler returns data with a status. Lasting content lives in m_image, and
 * handlers that alter it set m_changed. The rest is session state, such as the selected DF and
 * file, verified PINs, the challenge, the session key and the hash and bulk runs, which power_off
 * clears. Many commands build on earlier ones: a proof needs a fresh challenge, a private key
 * operation a verified user PIN, and an import a session key.
 */
#include "card.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <algorithm>

#include "crypto/cipher.h"
#include "crypto/digest.h"
#include "crypto/random.h"
#include "crypto/rsa.h"
#include "crypto/sm2.h"

namespace sim::token {
namespace {

constexpr uint16_t kMasterFile = 0x3F00;
constexpr uint16_t kDeviceInfoFile = 0x0001;
constexpr uint8_t kUserPin = 0x0B;
constexpr uint8_t kAdminPin = 0x04;
// The challenge serves as the DES key of the PIN proofs and as the starting value of the MAC, and
// both take 8 bytes.
constexpr size_t kChallengeSize = 8;
constexpr size_t kBlock = 16;
constexpr size_t kMacSize = 4;
constexpr size_t kNameSize = 16;
constexpr size_t kContainerNameSize = 64;
constexpr size_t kBulkPrefix = 6;
constexpr uint8_t kTypeEf = 0x00;
constexpr uint8_t kTypeCertificate = 0x08;
constexpr uint8_t kTypeContainer = 0x10;
constexpr uint8_t kTypeDf = 0x38;

// A failing cipher gives empty bytes and not an error.
Bytes des(ByteView key, ByteView data, bool encrypting) {
    const crypto::CipherSetup setup{crypto::Cipher::kDes, key, {}};
    return (encrypting ? crypto::encrypt(setup, data) : crypto::decrypt(setup, data)).value_or(Bytes());
}

/// The retail MAC of ISO/IEC 9797-1 (algorithm 3, padding 2), cut to four bytes.
Bytes retail_mac(ByteView key, ByteView iv, ByteView data) {
    Bytes padded = to_bytes(data);
    // The 0x80 is added even to full blocks: 5 bytes grow to 8, and 8 bytes grow to 16.
    padded.push_back(0x80);
    while (padded.size() % 8 != 0)
        padded.push_back(0);
    const ByteView k1 = key.first(8), k2 = key.subspan(8, 8);
    // Starts from the challenge, so the same command needs another MAC each time.
    Bytes h = to_bytes(iv);
    for (size_t offset = 0; offset < padded.size(); offset += 8) {
        for (size_t i = 0; i < 8; ++i)
            h[i] ^= padded[offset + i];
        h = des(k1, h, true);
    }
    // The chain runs on the first key half alone; only the end result also passes through the
    // second half.
    h = des(k1, des(k2, h, false), true);
    h.resize(kMacSize);
    return h;
}

Bytes sm4(ByteView key, ByteView data, bool encrypting, ByteView iv = {}) {
    const crypto::CipherSetup setup{crypto::Cipher::kSm4, key, iv};
    return (encrypting ? crypto::encrypt(setup, data) : crypto::decrypt(setup, data)).value_or(Bytes());
}

// Cuts a long name and fills a short one with zeros, so the field has its full size in either
// case.
Bytes padded_name(ByteView name, size_t size) {
    Bytes field = to_bytes(name.first(std::min(name.size(), size)));
    field.resize(size, 0);
    return field;
}

/// Low nibble of a rights byte: 0 anyone, 1 user, 2 administrator, A never.
bool right_known(uint8_t right) {
    // The high nibble does not matter: 0x91 counts as user, like 0x01.
    const uint8_t level = right & 0x0F;
    return right != 0xFF && (level == 0 || level == 1 || level == 2 || level == 0x0A);
}

crypto::Key rsa_key(const Bytes& der) {
    // The decoder advances the pointer it is given, so it gets a copy. Bytes that do not parse
    // give a null key.
    const unsigned char* cursor = der.data();
    return crypto::Key(d2i_AutoPrivateKey(nullptr, &cursor, static_cast<long>(der.size())));
}

Bytes reversed(Bytes bytes) {
    std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

}  // namespace

// Algorithm 3 runs as SM4 under a changed key, with 0x01 becoming 0x32 for instance. Whoever talks
// to the card must change the key the same way to get matching results.
Bytes stand_in_key(uint8_t algorithm, ByteView key) {
    Bytes result = to_bytes(key);
    if (algorithm == 3)
        for (uint8_t& byte : result)
            byte ^= 0x33;
    return result;
}

/// A command split into header and body by its total size: 5 + P3, 6 + a two-byte length, or 7 + an extended one.
struct Card::Command {
    uint8_t cla = 0, ins = 0, p1 = 0, p2 = 0, p3 = 0;
    Bytes body;
    Bytes whole;
    bool valid = false;

    // Leaves valid at false when no form fits the total size, and process then answers kBadLength
    // without dispatching.
    explicit Command(ByteView bytes) : whole(to_bytes(bytes)) {
        if (bytes.size() < 5)
            return;
        cla = bytes[0], ins = bytes[1], p1 = bytes[2], p2 = bytes[3], p3 = bytes[4];
        const size_t n = bytes.size();
        // Bulk commands have just one form, with a two-byte length, so they are kept away from the
        // size guesses below.
        const bool bulk = bytes[0] == 0x47 && bytes[1] == 0x4D && bytes[2] == 0x4B;
        if (bulk) {
            valid = n >= 6 && n == 6 + (size_t{p3} << 8 | bytes[5]);
            if (valid)
                body = to_bytes(bytes.subspan(6));
            return;
        }
        // Five bytes alone are a command without a body, and P3 may then be any value, such as the
        // count that a read wants.
        if (n == 5 || n == 5 + size_t{p3}) {
            body = to_bytes(bytes.subspan(5));
            // P3 is the high byte here: 01 2C announces 300 bytes, for a total of 306.
            valid = true;
        } else if (n >= 6 && n == 6 + (size_t{p3} << 8 | bytes[5])) {
            body = to_bytes(bytes.subspan(6));
            // The extended form puts a zero before the two length bytes: 00 01 2C with 300 bytes
            // makes a total of 307.
            valid = true;
        } else if (p3 == 0 && n >= 7 && n == 7 + (size_t{bytes[5]} << 8 | bytes[6])) {
            body = to_bytes(bytes.subspan(7));
            valid = true;
        }
    }
    // A position behind the body throws std::out_of_range, which process turns into kBadLength.
    // Handlers may therefore read short bodies through this without a check of their own.
    uint16_t u16(size_t at) const { return static_cast<uint16_t>(body.at(at) << 8 | body.at(at + 1)); }
    /// The body without its MAC.
    ByteView plain() const { return ByteView(body).first(body.size() - std::min(body.size(), kMacSize)); }
};

// Forgets the session but keeps the image, the mark that it changed and a fixed challenge. The
// card also runs this itself on the command 57 52 53 54.
void Card::power_off() {
    m_df.reset();
    m_ef.reset();
    m_verified.clear();
    m_fresh_df = false;
    m_challenge.reset();
    m_device_authenticated = false;
    m_hash_algorithm.reset();
    m_hash_data.clear();
    m_hash_to_sign.clear();
    m_session_key = SecretBytes();
    m_bulk = Bulk();
}

Reply Card::process(ByteView bytes, Transport transport) {
    const Command command(bytes);
    if (!command.valid)
        return {{}, kBadLength};
    try {
        return dispatch(command, transport);
    } catch (const std::out_of_range&) {
        return {{}, kBadLength};
    }
}

Reply Card::dispatch(const Command& c, Transport transport) {
    // The four header bytes as one number, so that 00 A4 00 00 matches the case 0x00A40000.
    const uint32_t header = uint32_t{c.cla} << 24 | uint32_t{c.ins} << 16 | uint32_t{c.p1} << 8 | c.p2;
    // An odd P2 sets up a bulk run and doubles as its algorithm; an even one carries data.
    if (c.cla == 0x47 && c.ins == 0x4D && c.p1 == 0x4B)
        return c.p2 % 2 == 1 ? bulk_setup(c.p2, c.body) : bulk_data(c.body, transport);
    switch (header) {
        case 0x00A40000: return select(c.u16(0));
        case 0x84E00200:
        case 0x84E00100:
        case 0x84F00000:
            // The check uses up the challenge, so it runs once per command, and each of these
            // commands needs a new challenge before it.
            if (!mac_valid(c))
                return {{}, kBadMac};
            return header == 0x84E00100 ? create_df(c.plain()) : header == 0x84F00000 ? add_key(c.plain()) : create(c);
        case 0x84EE0100:
        case 0x84EE0200:
            if (!mac_valid(c))
                return {{}, kBadMac};
            return remove(c);
        case 0x80D90000: return enum_files();
        case 0x80350000: return {{m_image.capacity, objects_in_use()}, kOk};
        case 0x00200000: return verify(kUserPin, c.body);
        case 0x002C0100: return verify(kAdminPin, c.body);
        case 0x002C0000: return reload_pin(c.body);
        case 0x80FC040B:
        // The low header byte is the PIN reference itself, 0x0B for the user and 0x04 for the
        // administrator.
        case 0x80FC0404: return pin_counter(c.p2);
        case 0x0024000B:
        case 0x00240004: return change_pin(c.p2, c.body);
        case 0x57525354: power_off(); return {};
        case 0x80EA0001: return {{'1', '2', 0, 0}, kOk};
        case 0x00840000: {
            // A fixed challenge makes the exchange repeatable. A new challenge replaces one that
            // was never used.
            Bytes challenge = m_fixed_challenge.value_or(crypto::random_bytes(kChallengeSize));
            m_challenge = challenge;
            return {challenge, kOk};
        }
        case 0x00820000: return external_auth(c.body);
        case 0x80D30900: return change_auth_key(c.body);
        case 0x80E20000: return generate_pair(c.body);
        case 0x80D50000: return import_pair(c.body, true);
        case 0x80D40000: return import_pair(c.body, false);
        case 0x002A8086: return rsa_private(c.body);
        case 0x002A9E00: return sm2_sign(c.body);
        case 0x80DB0000: return identity_digest(c.body);
        default: break;
    }
    // The headers below carry offsets, container numbers or key ids, so they are matched by parts
    // and not as whole numbers.
    if (c.ins == 0xB0 && c.cla == 0x00)
        return read(c);
    if (c.ins == 0xD6 && c.cla == 0x00)
        return write(c);
    if (c.ins == 0xCA && c.cla == 0x00 && c.p1 == 0x01)
        return cos_info(c.p2);
    if (c.ins == 0xD7 && c.cla <= 0x0F && c.p1 == 0 && c.p2 == 0)
        return container_info(c.cla);
    if (c.ins == 0xE6 && (c.cla & 0xF0) == 0x80)
        return export_public(c.cla, c.p1, c.p2);
    if (c.ins == 0xD0 && (c.cla == 0x00 || c.cla == 0x80) && c.p1 == 0)
        return session_key(c);
    if (c.ins == 0x2A && c.p1 == 0x90)
        return hash(c);
    return {{}, kUnknown};
}

// Null while the master file is selected, which handlers take as being outside any DF.
Df* Card::current_df() {
    if (!m_df)
        return nullptr;
    const auto found = m_image.dfs.find(*m_df);
    return found != m_image.dfs.end() ? &found->second : nullptr;
}

Ef* Card::selected_ef() {
    if (!m_ef)
        return nullptr;
    // At the level of the master file only the device info file can be selected.
    if (!m_df)
        return *m_ef == kDeviceInfoFile ? &m_image.device_info : nullptr;
    Df* df = current_df();
    if (!df)
        return nullptr;
    const auto found = df->files.find(*m_ef);
    return found != df->files.end() ? &found->second : nullptr;
}

// The PINs count for the current DF only, because select clears them on each change. A level that
// is not listed is denied.
bool Card::may(uint8_t right) const {
    switch (right & 0x0F) {
        case 0x00: return true;
        case 0x01: return m_verified.contains(kUserPin);
        case 0x02: return m_verified.contains(kAdminPin);
        default: return false;
    }
}

// Each challenge serves one command, whether that command succeeds or fails.
std::optional<Bytes> Card::take_challenge() {
    return std::exchange(m_challenge, std::nullopt);
}

bool Card::mac_valid(const Command& c) {
    const auto challenge = take_challenge();
    if (!challenge || c.body.size() < kMacSize)
        return false;
    const Df* df = m_df ? &m_image.dfs.at(*m_df) : nullptr;
    // Inside a DF its own key counts, and at the master file the key of the device.
    const Bytes& key = df ? df->mac_key : m_image.mac_key;
    // The MAC covers the header and the length bytes too, so changing either makes it fail.
    const ByteView covered = ByteView(c.whole).first(c.whole.size() - kMacSize);
    return retail_mac(key, *challenge, covered) == to_bytes(ByteView(c.whole).last(kMacSize));
}

// Starts at 1 even on an empty card: two DFs with three files and one container between them give
// 7. The cap keeps the count within its one reply byte.
uint8_t Card::objects_in_use() const {
    size_t used = 1 + m_image.dfs.size();
    for (const auto& entry : m_image.dfs)
        used += entry.second.files.size() + entry.second.containers.size();
    return static_cast<uint8_t>(std::min<size_t>(used, 255));
}

Reply Card::select(uint16_t id) {
    // Going back to the master file gives up the verified PINs and the free hand in a new DF.
    if (id == kMasterFile) {
        m_df.reset();
        m_ef.reset();
        m_verified.clear();
        m_fresh_df = false;
        return {{0x6F, 0x00}, kOk};
    }
    if (!m_df && id == kDeviceInfoFile) {
        m_ef = id;
        return {{0x6F, 0x04, 0x80, 0x02, 0x00, static_cast<uint8_t>(m_image.device_info.data.size())}, kOk};
    }
    // A DF can be selected from anywhere, and its id wins over a file with the same id in the
    // current DF.
    if (const auto df = m_image.dfs.find(id); df != m_image.dfs.end()) {
        // Selecting the new DF again keeps its free hand, though the PINs are cleared below in any
        // case.
        if (m_df != id)
            m_fresh_df = false;
        m_df = id;
        m_ef.reset();
        m_verified.clear();
        // 0x12 counts the 18 bytes that follow: a tag, its length and the 16-byte name.
        return {concat({Bytes{0x6F, 0x12, 0x84, 0x10}, df->second.name}), kOk};
    }
    Df* df = current_df();
    if (!df || !df->files.contains(id))
        return {{}, kAbsent};
    m_ef = id;
    const Ef& ef = df->files.at(id);
    const auto size = static_cast<uint16_t>(ef.data.size());
    // A certificate answers with its size, owner and kind; other files give the size alone.
    if (ef.type == kTypeCertificate)
        return {{0x6F, 0x05, static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size),
                 static_cast<uint8_t>(ef.owner >> 8), static_cast<uint8_t>(ef.owner), ef.kind},
                kOk};
    return {{0x6F, 0x04, 0x80, 0x02, static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size)}, kOk};
}

Reply Card::create(const Command& c) {
    Df* df = current_df();
    const ByteView body = c.plain();
    if (!df || body.size() < 19)
        return {{}, df ? kBadLength : kNoRight};
    const uint16_t id = c.u16(0);
    const uint8_t type = body[4];
    // Files and containers share one range of ids within a DF, so remove and enum_files can tell
    // entries apart by id.
    if (df->files.contains(id) || df->containers.contains(id))
        return {{}, 0x6A89};
    if (objects_in_use() >= m_image.capacity)
        return {{}, kFull};
    if (type == kTypeContainer) {
        if (!m_verified.contains(kUserPin))
            return {{}, kNoRight};
        // The name starts at byte 19, takes at most 64 bytes and ends at the first zero byte, or
        // at the end of the field if there is none.
        const std::string name =
            to_text(body.subspan(19).first(std::min<size_t>(kContainerNameSize, body.size() - 19)));
        df->containers[id] = Container{name.substr(0, name.find('\0')), {}, {}};
        m_changed = true;
        return {};
    }
    // In a DF that was just created nobody may have a PIN yet, so its first files need no right.
    if (!m_fresh_df && !may(df->create_right))
        return {{}, kNoRight};
    Ef ef;
    ef.type = type;
    if (type == kTypeEf) {
        ef.read = body[7];
        ef.write = body[8];
        if (!right_known(ef.read) || !right_known(ef.write))
            return {{}, kBadData};
    } else if (type != kTypeCertificate) {
        return {{}, kBadData};
    }
    // The file gets its full size now, filled with zeros, since write never makes it longer.
    ef.data.assign(c.u16(2), 0);
    df->files[id] = std::move(ef);
    m_changed = true;
    return {};
}

Reply Card::create_df(ByteView body) {
    // A DF can be made only at the master file, and only after external_auth has succeeded.
    if (m_df || !m_device_authenticated)
        return {{}, kNoRight};
    // fid, 20 10 01 90, the rights byte, 10 10, the name, the key of its commands
    constexpr size_t kNameAt = 9;
    // At least 41 bytes: 9 ahead of the name, 16 of name and 16 of key.
    if (body.size() < kNameAt + kNameSize + kBlock)
        return {{}, kBadLength};
    const auto id = static_cast<uint16_t>(body[0] << 8 | body[1]);
    if (m_image.dfs.contains(id))
        return {{}, 0x6A89};
    if (!right_known(body[6]))
        return {{}, kBadData};
    if (objects_in_use() >= m_image.capacity)
        return {{}, kFull};
    m_image.dfs[id] = Df{to_bytes(body.subspan(kNameAt, kNameSize)),
                         body[6],
                         to_bytes(body.subspan(kNameAt + kNameSize, kBlock)),
                         {},
                         {},
                         {}};
    // The new DF is selected at once and counts as fresh, which lets add_key and create fill it.
    // This lasts until another DF or the master file is selected.
    m_df = id;
    m_ef.reset();
    m_verified.clear();
    m_fresh_df = true;
    m_changed = true;
    return {};
}

Reply Card::remove(const Command& c) {
    const uint16_t id = c.u16(0);
    // This form removes a whole DF with its files, containers and PINs. It needs the same standing
    // as create_df; the other form removes one entry of the current DF.
    if (c.p1 == 0x01) {
        if (m_df || !m_device_authenticated)
            return {{}, kNoRight};
        if (m_image.dfs.erase(id) == 0)
            return {{}, kAbsent};
        m_changed = true;
        return {};
    }
    Df* df = current_df();
    if (!df)
        return {{}, kAbsent};
    if (df->containers.contains(id)) {
        if (!m_verified.contains(kUserPin))
            return {{}, kNoRight};
        df->containers.erase(id);
    } else if (const auto file = df->files.find(id); file != df->files.end()) {
        if (!may(file->second.write))
            return {{}, kNoRight};
        df->files.erase(file);
        // A selection must not outlive its file, or a later file with the same id would count as
        // selected.
        if (m_ef == id)
            m_ef.reset();
    } else {
        return {{}, kAbsent};
    }
    m_changed = true;
    return {};
}

Reply Card::enum_files() {
    Bytes list;
    // Four bytes for each entry: container 0x0201 is listed as 02 01 10 00.
    auto add = [&](uint16_t id, uint8_t type) { append(list, Bytes{uint8_t(id >> 8), uint8_t(id), type, 0}); };
    if (const Df* df = current_df()) {
        for (const auto& [id, ef] : df->files)
            add(id, ef.type);
        for (const auto& [id, container] : df->containers)
            add(id, kTypeContainer);
    } else {
        add(kDeviceInfoFile, kTypeEf);
        for (const auto& entry : m_image.dfs)
            add(entry.first, kTypeDf);
    }
    return {list, kOk};
}

Reply Card::read(const Command& c) {
    Ef* ef = selected_ef();
    if (!ef)
        return {{}, kAbsent};
    if (!may(ef->read))
        return {{}, kNoRight};
    const size_t offset = size_t{c.p1} << 8 | c.p2;
    // A P3 of zero asks for 256 bytes, the one count that does not fit in the byte.
    const size_t wanted = c.p3 == 0 ? 256 : c.p3;
    if (offset > ef->data.size())
        return {{}, 0x6B00};
    // Reading past the end gives what is there: 16 bytes wanted at offset 90 of a 100-byte file
    // return 10. An offset right at the end returns none and still succeeds.
    const size_t count = std::min(wanted, ef->data.size() - offset);
    return {Bytes(ef->data.begin() + static_cast<long>(offset), ef->data.begin() + static_cast<long>(offset + count)),
            kOk};
}

Reply Card::write(const Command& c) {
    Ef* ef = selected_ef();
    if (!ef)
        return {{}, kAbsent};
    ByteView data = c.body;
    if (ef->type == kTypeCertificate) {
        // Each write to a certificate begins with the owner and the kind, so every piece of a long
        // one repeats them. They are not part of the stored data, and the offset does not count
        // them.
        if (data.size() < 3)
            return {{}, kBadLength};
        ef->owner = static_cast<uint16_t>(data[0] << 8 | data[1]);
        ef->kind = data[2];
        data = data.subspan(3);
    } else if (!m_fresh_df && !may(ef->write)) {
        return {{}, kNoRight};
    }
    const size_t offset = size_t{c.p1} << 8 | c.p2;
    if (offset + data.size() > ef->data.size())
        return {{}, 0x6B00};
    std::ranges::copy(data, ef->data.begin() + static_cast<long>(offset));
    m_changed = true;
    return {};
}

Reply Card::add_key(ByteView body) {
    Df* df = current_df();
    // PINs can be set up only while the DF is fresh; later they change through change_pin or
    // reload_pin.
    if (!df || !m_fresh_df)
        return {{}, kNoRight};
    // key length, reference, 10, two rights bytes, 00, the retry byte, 00, the key
    constexpr size_t kKeyAt = 9;
    if (body.size() < kKeyAt + kBlock)
        return {{}, kBadLength};
    const uint8_t retry = body[7];
    // The key length takes two bytes, which puts the reference at 2 and the retry byte at 7. The
    // retry byte holds two counters, so 0xA5 gives 10 and 5.
    df->pins[body[2]] = Pin{to_bytes(body.subspan(kKeyAt, kBlock)), static_cast<uint8_t>(retry >> 4),
                            static_cast<uint8_t>(retry & 0x0F)};
    m_changed = true;
    return {};
}

Reply Card::verify(uint8_t reference, ByteView proof) {
    Df* df = current_df();
    // Taken before any check, so even a command that is turned down uses up the challenge.
    const auto challenge = take_challenge();
    if (!df || !df->pins.contains(reference))
        return {{}, kAbsent};
    Pin& pin = df->pins.at(reference);
    if (pin.remaining == 0)
        return {{}, kBlocked};
    // A proof of the wrong size, or one without a challenge, does not cost a try.
    if (!challenge || proof.size() != kBlock)
        return {{}, kBadLength};
    // The proof is the stored form encrypted with the challenge as the key, so decrypting it must
    // give that form back.
    if (des(*challenge, proof, false) != pin.form) {
        --pin.remaining;
        m_changed = true;
        // A wrong proof also ends an earlier verification. The low digit of the status tells the
        // tries left: 0x63C2 means two.
        m_verified.erase(reference);
        return {{}, static_cast<Status>(0x63C0 | pin.remaining)};
    }
    // Success gives back all tries, which is a change to the image as well.
    pin.remaining = pin.max;
    m_verified[reference] = true;
    m_changed = true;
    return {};
}

// Lets the administrator set a new user PIN, even when the old one is blocked. The proof holds the
// administrator's form and then the new user form, 16 bytes each, both encrypted under the
// challenge.
Reply Card::reload_pin(ByteView proof) {
    Df* df = current_df();
    const auto challenge = take_challenge();
    if (!df || !df->pins.contains(kAdminPin) || !df->pins.contains(kUserPin))
        return {{}, kAbsent};
    if (!challenge || proof.size() != 2 * kBlock)
        return {{}, kBadLength};
    Pin& admin = df->pins.at(kAdminPin);
    if (admin.remaining == 0)
        return {{}, kBlocked};
    const Bytes forms = des(*challenge, proof, false);
    // Set before the comparison, because either outcome moves a counter.
    m_changed = true;
    if (to_bytes(ByteView(forms).first(kBlock)) != admin.form) {
        --admin.remaining;
        return {{}, admin.remaining == 0 ? kBlocked : static_cast<Status>(0x63C0 | admin.remaining)};
    }
    admin.remaining = admin.max;
    Pin& user = df->pins.at(kUserPin);
    user.form = to_bytes(ByteView(forms).subspan(kBlock));
    // The full count also lifts a block on the user PIN.
    user.remaining = user.max;
    return {};
}

// Takes the old form and then the new one of the same PIN. The old form is the proof, so the PIN
// need not have been verified before, and a wrong one costs a try as in verify.
Reply Card::change_pin(uint8_t reference, ByteView proof) {
    Df* df = current_df();
    const auto challenge = take_challenge();
    if (!df || !df->pins.contains(reference))
        return {{}, kAbsent};
    if (!challenge || proof.size() != 2 * kBlock)
        return {{}, kBadLength};
    Pin& pin = df->pins.at(reference);
    if (pin.remaining == 0)
        return {{}, kBlocked};
    const Bytes forms = des(*challenge, proof, false);
    m_changed = true;
    if (to_bytes(ByteView(forms).first(kBlock)) != pin.form) {
        --pin.remaining;
        return {{}, pin.remaining == 0 ? kBlocked : static_cast<Status>(0x63C0 | pin.remaining)};
    }
    pin.form = to_bytes(ByteView(forms).subspan(kBlock));
    pin.remaining = pin.max;
    return {};
}

Reply Card::pin_counter(uint8_t reference) {
    const Df* df = current_df();
    if (!df || !df->pins.contains(reference))
        return {{}, kAbsent};
    const Pin& pin = df->pins.at(reference);
    // Both counters in one byte: at most 10 tries with 3 left gives 0xA3.
    return {{static_cast<uint8_t>(pin.max << 4 | pin.remaining)}, kOk};
}

Reply Card::cos_info(uint8_t which) {
    switch (which) {
        case 0x80: return {m_image.serial, kOk};
        // Total and free space in KB; symmetric and hash, RSA and ECC capabilities in bytes 6 to 8.
        case 0x82: return {{0, 0, 0, 64, 40, 0, 0x32, 0x30, 0x01}, kOk};
        case 0x84: return {{0x04}, kOk};
        default: return {{}, kBadData};
    }
}

Reply Card::external_auth(ByteView data) {
    const auto challenge = take_challenge();
    if (!challenge)
        return {{}, kNoRight};
    // The 8-byte challenge and 8 zeros fill one SM4 block, and the host must send that block
    // encrypted under the device key as algorithm 3.
    const Bytes expected = sm4(stand_in_key(3, m_image.device_key), concat({*challenge, Bytes(8, 0)}), true);
    // The outcome replaces the earlier one, so a failed attempt also takes away a standing
    // authentication.
    m_device_authenticated = crypto::equal_in_constant_time(expected, data);
    return {{}, m_device_authenticated ? kOk : static_cast<Status>(0x63C0)};
}

Reply Card::change_auth_key(ByteView data) {
    if (!m_device_authenticated)
        return {{}, kNoRight};
    if (data.size() != kBlock)
        return {{}, kBadLength};
    m_image.device_key = to_bytes(data);
    m_changed = true;
    return {};
}

// Container 3 has the id 0x0203. Bit 0x10 of the key id picks the signing pair, so 0x11 means
// signing and 0x01 exchange.
KeyPair* Card::key_pair(uint8_t cid, uint8_t key_id) {
    Df* df = current_df();
    // The empty iterator only gives both branches one type. It is never compared, because the test
    // for a missing DF comes first.
    const auto container =
        df ? df->containers.find(static_cast<uint16_t>(0x0200 | cid)) : decltype(df->containers.end()){};
    if (!df || container == df->containers.end())
        return nullptr;
    return (key_id & 0x10) ? &container->second.sign : &container->second.exchange;
}

Reply Card::container_info(uint8_t cid) {
    Df* df = current_df();
    const auto found = df ? df->containers.find(static_cast<uint16_t>(0x0200 | cid)) : decltype(df->containers.end()){};
    if (!df || found == df->containers.end())
        return {{}, kAbsent};
    const Container& container = found->second;
    Bytes info = padded_name(container.name, kContainerNameSize);
    // The signing pair always comes first, and FF 00 marks a missing one, so the reply keeps its
    // 68 bytes.
    for (const KeyPair* pair : {&container.sign, &container.exchange})
        append(info, pair->empty() ? Bytes{0xFF, 0x00} : Bytes{pair->id, pair->kind});
    return {info, kOk};
}

Reply Card::generate_pair(ByteView body) {
    if (body.size() < 11)
        return {{}, kBadLength};
    if (!m_verified.contains(kUserPin))
        return {{}, kNoRight};
    KeyPair* pair = key_pair(body[2], body[3]);
    if (!pair)
        return {{}, kAbsent};
    // High byte first: 08 00 asks for 2048 bits.
    const unsigned bits = unsigned(body[0]) << 8 | body[1];
    // The pair is built apart and stored at the end, so a request that is turned down leaves the
    // old one in place.
    KeyPair made{body[3], body[4], {}, {}};
    if (body[4] == 0x29) {
        if (bits != 1024 && bits != 2048)
            return {{}, kBadData};
        const crypto::Key key = crypto::rsa::generate(bits);
        made.rsa_der = crypto::to_der(key.get(), i2d_PrivateKey);
    } else if (body[4] == 0x19) {
        const crypto::Key key = crypto::sm2::generate();
        made.sm2_d = to_bytes(crypto::sm2::private_number(key.get()).view());
    } else {
        return {{}, kBadData};
    }
    *pair = std::move(made);
    m_changed = true;
    return {};
}

Reply Card::import_pair(ByteView body, bool rsa) {
    if (body.size() < 11)
        return {{}, kBadLength};
    if (!m_verified.contains(kUserPin))
        return {{}, kNoRight};
    KeyPair* pair = key_pair(body[2], body[3]);
    // The private key arrives wrapped, so session_key must have succeeded earlier in this session.
    if (!pair || m_session_key.empty())
        return {{}, pair ? kNoRight : kAbsent};
    // The class byte of the session_key command decided the algorithm: 0x80 stands for 3, anything
    // else for 1.
    const Bytes key = stand_in_key(m_session_algorithm == 0x80 ? 3 : 1, m_session_key.view());
    const ByteView wrapped = body.subspan(11);
    if (rsa) {
        const unsigned bits = unsigned(body[0]) << 8 | body[1];
        const auto der = crypto::decrypt({crypto::Cipher::kSm4, key, {}, crypto::Padding::kPkcs7}, wrapped);
        const crypto::Key parsed = der ? rsa_key(*der) : crypto::Key();
        // The size announced in the command must be that of the key that was unwrapped.
        if (!parsed || EVP_PKEY_get_bits(parsed.get()) != static_cast<int>(bits))
            return {{}, kBadData};
        *pair = KeyPair{body[3], 0x2A, *der, {}};
    } else {
        // 64 encrypted bytes with the private number, then the 64-byte public point in clear.
        if (wrapped.size() != 128)
            return {{}, kBadLength};
        const Bytes plain = sm4(key, wrapped.first(64), false);
        // The number sits in the last 32 of the 64 bytes. The zeros before it also show a wrong
        // session key, which would hardly decrypt to them.
        if (plain.size() != 64 || std::any_of(plain.begin(), plain.begin() + 32, [](uint8_t b) { return b != 0; }))
            return {{}, kBadData};
        const Bytes d(plain.begin() + 32, plain.end());
        const crypto::Key parsed = crypto::sm2::private_key(d);
        // The public point is computed anew from the private number and must equal the one that
        // came along, so a mismatched pair is not stored.
        if (!parsed || crypto::sm2::public_point(parsed.get()) != to_bytes(wrapped.subspan(64)))
            return {{}, kBadData};
        *pair = KeyPair{body[3], 0x1A, {}, d};
    }
    m_changed = true;
    return {};
}

Reply Card::export_public(uint8_t cla, uint8_t kind, uint8_t key_id) {
    // The low nibble of the class byte is the container: 0x83 means container 3.
    KeyPair* pair = key_pair(cla & 0x0F, key_id);
    if (!pair || pair->empty())
        return {{}, kAbsent};
    // Pairs made on the card and imported ones carry different kinds, 0x29 and 0x2A here and 0x19
    // and 0x1A below; both are exported alike.
    if (kind == 0x29 || kind == 0x2A) {
        const crypto::Key key = rsa_key(pair->rsa_der);
        if (!key)
            return {{}, kAbsent};
        const Bytes exponent = {0x01, 0x00, 0x01};  // least significant first
        // Modulus and exponent go out least significant byte first, so the modulus is turned
        // round.
        return {concat({Bytes{'E', 3}, exponent, Bytes{'N', 0, 0, 0}, reversed(crypto::rsa::modulus(key.get()))}), kOk};
    }
    if (kind == 0x19 || kind == 0x1A) {
        const crypto::Key key = crypto::sm2::private_key(pair->sm2_d);
        return {crypto::sm2::public_point(key.get()), kOk};
    }
    return {{}, kBadData};
}

Reply Card::session_key(const Command& c) {
    if (c.body.size() < 3)
        return {{}, kBadLength};
    if (!m_verified.contains(kUserPin))
        return {{}, kNoRight};
    KeyPair* pair = key_pair(c.body[0], c.body[1]);
    if (!pair || pair->empty())
        return {{}, kAbsent};
    const ByteView wrapped = ByteView(c.body).subspan(2);
    std::optional<Bytes> plain;
    // P2 names the kind of key, and the pair must hold a key of that kind. Otherwise nothing is
    // decrypted and the answer is kBadData.
    if ((c.p2 == 0x21 || c.p2 == 0x22) && !pair->rsa_der.empty()) {
        plain = crypto::rsa::decrypt(rsa_key(pair->rsa_der).get(), wrapped);
    } else if ((c.p2 == 0x11 || c.p2 == 0x12) && !pair->sm2_d.empty() && wrapped.size() > 96) {
        // The point comes first, the hash last and the encrypted key between them: 64 + 16 + 32
        // makes 112 bytes for a 16-byte key. More than 96 bytes leaves at least one in the middle.
        const crypto::sm2::Ciphertext parts{to_bytes(wrapped.first(64)), to_bytes(wrapped.last(32)),
                                            to_bytes(wrapped.subspan(64, wrapped.size() - 96))};
        plain = crypto::sm2::decrypt(crypto::sm2::private_key(pair->sm2_d).get(), parts);
    }
    if (!plain || plain->size() != kBlock)
        return {{}, kBadData};
    m_session_key = SecretBytes(std::move(*plain));
    // Kept for import_pair, which derives the algorithm from it.
    m_session_algorithm = c.cla;
    return {};
}

Reply Card::rsa_private(ByteView body) {
    if (body.size() < 4 || body[0] != 0x82 || body[3] != 0x21)
        return {{}, kBadData};
    if (!m_verified.contains(kUserPin))
        return {{}, kNoRight};
    KeyPair* pair = key_pair(body[1], body[2]);
    if (!pair || pair->rsa_der.empty())
        return {{}, kAbsent};
    // The bare private key operation without padding, so the caller must add or strip the padding
    // itself.
    const auto result =
        crypto::rsa::decrypt(rsa_key(pair->rsa_der).get(), body.subspan(4), crypto::rsa::Padding::kNone);
    return result ? Reply{*result, kOk} : Reply{{}, kBadData};
}

Reply Card::sm2_sign(ByteView body) {
    if (body.size() != 4 || body[0] != 0x42 || body[3] != 0x11)
        return {{}, kBadData};
    if (!m_verified.contains(kUserPin))
        return {{}, kNoRight};
    KeyPair* pair = key_pair(body[1], body[2]);
    // The digest does not come with this command; hash must have stored it with P2 0x81 before. It
    // stays stored, so it can be signed again.
    if (!pair || pair->sm2_d.empty() || m_hash_to_sign.empty())
        return {{}, kAbsent};
    const auto signature = crypto::sm2::sign_digest(crypto::sm2::private_key(pair->sm2_d).get(), m_hash_to_sign);
    return signature ? Reply{*signature, kOk} : Reply{{}, kBadData};
}

Reply Card::identity_digest(ByteView body) {
    if (body.size() < 64)
        return {{}, kBadLength};
    return {crypto::sm2::identity_digest(body.first(64), body.subspan(64)), kOk};
}

// One run is a start with class 0x80, any number of pieces with class 0x10 and an end with class
// 0x00. Pieces or an end without a start give 0x6985.
Reply Card::hash(const Command& c) {
    if (c.cla == 0x80 && (c.p2 == 0x42 || c.p2 == 0x12)) {
        m_hash_algorithm = c.p2;
        m_hash_data.clear();
        return {};
    }
    if (c.cla == 0x10 && c.p2 == 0x80) {
        if (!m_hash_algorithm)
            return {{}, 0x6985};
        append(m_hash_data, c.body);
        return {};
    }
    if (c.cla == 0x00 && c.p2 == 0x80) {
        if (!m_hash_algorithm)
            return {{}, 0x6985};
        // Taking the algorithm ends the run, so the next one needs a new start.
        const auto algorithm = *std::exchange(m_hash_algorithm, std::nullopt);
        return {crypto::digest(algorithm == 0x42 ? crypto::Hash::kSm3 : crypto::Hash::kSha1, m_hash_data), kOk};
    }
    // Stores a finished digest for sm2_sign and does not touch a run in progress.
    if (c.cla == 0x00 && c.p2 == 0x81) {
        m_hash_to_sign = c.body;
        return {};
    }
    return {{}, kUnknown};
}

Reply Card::bulk_setup(uint8_t algorithm, ByteView body) {
    // Dropped first, so a setup that fails leaves no older run that bulk_data would continue.
    m_bulk = Bulk();
    if (body.size() < 4 || body[3] > 6 || body[3] % 2 != 0)
        return {{}, kBadData};
    const uint8_t mode = body[3];
    // Modes 4 and 6 chain their blocks, while 0 and 2 do not; 0 and 4 encrypt, 2 and 6 decrypt.
    const bool cbc = mode >= 4;
    ByteView rest = body.subspan(4);
    // What is left after the 16-byte starting value is the key. When chaining, 32 bytes bring
    // both, while 16 bring the starting value alone and the session key is used.
    const size_t key_size = rest.size() - (cbc ? std::min(rest.size(), kBlock) : 0);
    if ((key_size != 0 && key_size != kBlock) || (cbc && rest.size() < kBlock))
        return {{}, kBadLength};
    if (key_size == 0 && m_session_key.empty())
        return {{}, kNoRight};
    m_bulk.algorithm = algorithm;
    m_bulk.mode = mode;
    m_bulk.key = SecretBytes(stand_in_key(algorithm, key_size ? rest.first(kBlock) : m_session_key.view()));
    m_bulk.chain = cbc ? to_bytes(rest.last(kBlock)) : Bytes();
    m_bulk.ready = true;
    return {};
}

Reply Card::bulk_data(ByteView body, Transport transport) {
    if (!m_bulk.ready)
        return {{}, 0x6985};
    // Nothing is padded here, so the caller must send whole blocks.
    if (body.size() % kBlock != 0)
        return {{}, kBadLength};
    const bool encrypting = m_bulk.mode == 0 || m_bulk.mode == 4;
    const bool cbc = m_bulk.mode >= 4;
    Bytes result = sm4(m_bulk.key.view(), body, encrypting, cbc ? ByteView(m_bulk.chain) : ByteView());
    // The next piece continues from the last encrypted block, which is the output when encrypting
    // and the input when decrypting. Data sent in several pieces thus gives the same result as in
    // one.
    if (cbc && !body.empty())
        m_bulk.chain = to_bytes((encrypting ? ByteView(result) : body).last(kBlock));
    // Over PC/SC the result comes behind six zero bytes, which the host must skip.
    if (transport == Transport::kPcsc)
        result.insert(result.begin(), kBulkPrefix, 0);
    return {result, kOk};
}

}  // namespace sim::token
