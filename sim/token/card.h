#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/bytes.h"

/// The token's card operating system: its stored image, the rights that guard it, and the state of one session.
/// It knows only bytes: a command in, a reply and a status word out. docs/token-wire.md tells the commands.
namespace sim::token {

using Status = uint16_t;

constexpr Status kOk = 0x9000;
constexpr Status kAbsent = 0x6A82;
constexpr Status kNoRight = 0x6982;
constexpr Status kBlocked = 0x6983;
constexpr Status kFull = 0x6583;
constexpr Status kBadMac = 0x6988;
constexpr Status kBadLength = 0x6700;
constexpr Status kBadData = 0x6A80;
constexpr Status kUnknown = 0x6D00;

struct Reply {
    Bytes data;
    Status status = kOk;
};

/// How the host reached the card: a PC/SC reply of the bulk cipher starts with six zero bytes, a SCSI one does not.
enum class Transport { kPcsc, kScsi };

struct Pin {
    Bytes form;  ///< the 16 bytes that the host made of the PIN
    uint8_t max = 0;
    uint8_t remaining = 0;
};

struct Ef {
    uint8_t type = 0;  ///< 00 a file, 08 a certificate
    uint8_t read = 0x10;
    uint8_t write = 0x10;
    uint16_t owner = 0;  ///< of a certificate: its container and key kind
    uint8_t kind = 0;
    Bytes data;
};

/// A key pair in a container: an RSA key as DER, or an SM2 private number.
struct KeyPair {
    uint8_t id = 0xFF;
    uint8_t kind = 0;
    Bytes rsa_der;
    Bytes sm2_d;
    bool empty() const { return kind == 0; }
};

struct Container {
    std::string name;
    KeyPair sign;
    KeyPair exchange;
};

struct Df {
    Bytes name;  ///< 16 bytes
    uint8_t create_right = 0x10;
    Bytes mac_key;
    std::map<uint16_t, Ef> files;
    std::map<uint8_t, Pin> pins;  ///< by key reference
    std::map<uint16_t, Container> containers;
};

/// What the card keeps when it loses power.
struct Image {
    Bytes mac_key;     ///< guards commands at the top level
    Bytes device_key;  ///< for device authentication
    Bytes serial;
    Ef device_info;  ///< EF 0001 of the master file
    std::map<uint16_t, Df> dfs;
    uint8_t capacity = 200;

    Bytes serialise() const;
    static std::optional<Image> parse(ByteView bytes);
};

class Card {
public:
    explicit Card(Image image) : m_image(std::move(image)) {}

    Reply process(ByteView command, Transport transport);

    /// The eight bytes that the next challenges give, instead of random ones.
    void fix_challenge(Bytes challenge) { m_fixed_challenge = std::move(challenge); }
    /// Forgets the session, as a card does when it loses power.
    void power_off();

    const Image& image() const { return m_image; }
    bool changed() { return std::exchange(m_changed, false); }

private:
    struct Command;

    Reply dispatch(const Command& command, Transport transport);
    Df* current_df();
    Ef* selected_ef();
    bool may(uint8_t right) const;
    bool mac_valid(const Command& command);
    std::optional<Bytes> take_challenge();
    uint8_t objects_in_use() const;

    Reply select(uint16_t id);
    Reply create(const Command& command);
    Reply create_df(ByteView body);
    Reply remove(const Command& command);
    Reply enum_files();
    Reply read(const Command& command);
    Reply write(const Command& command);
    Reply add_key(ByteView body);
    Reply verify(uint8_t reference, ByteView proof);
    Reply reload_pin(ByteView proof);
    Reply change_pin(uint8_t reference, ByteView proof);
    Reply pin_counter(uint8_t reference);
    Reply cos_info(uint8_t which);
    Reply external_auth(ByteView data);
    Reply change_auth_key(ByteView data);
    Reply container_info(uint8_t cid);
    Reply generate_pair(ByteView body);
    Reply import_pair(ByteView body, bool rsa);
    Reply export_public(uint8_t cla, uint8_t kind, uint8_t key_id);
    Reply session_key(const Command& command);
    Reply rsa_private(ByteView body);
    Reply sm2_sign(ByteView body);
    Reply identity_digest(ByteView body);
    Reply hash(const Command& command);
    Reply bulk_setup(uint8_t algorithm, ByteView body);
    Reply bulk_data(ByteView body, Transport transport);

    KeyPair* key_pair(uint8_t cid, uint8_t key_id);

    Image m_image;
    bool m_changed = false;
    std::optional<Bytes> m_fixed_challenge;

    // The session.
    std::optional<uint16_t> m_df;  ///< none: the master file is selected
    std::optional<uint16_t> m_ef;
    std::map<uint8_t, bool> m_verified;  ///< PIN references verified in the selected DF
    bool m_fresh_df = false;             ///< a DF just made, open for its keys and files until MF is selected
    std::optional<Bytes> m_challenge;
    bool m_device_authenticated = false;
    std::optional<uint8_t> m_hash_algorithm;
    Bytes m_hash_data;
    Bytes m_hash_to_sign;
    SecretBytes m_session_key;
    uint8_t m_session_algorithm = 0;  ///< the CLA it came with: 00 SM1, 80 SSF33
    struct Bulk {
        uint8_t algorithm = 0;  ///< 1 SM1, 3 SSF33
        uint8_t mode = 0;
        SecretBytes key;
        Bytes chain;  ///< the IV, then the last cipher block
        bool ready = false;
    } m_bulk;
};

/// Stand-ins for the ciphers that only the token runs: SM1 is SM4, SSF33 is SM4 under the key with every byte XOR 33.
Bytes stand_in_key(uint8_t algorithm, ByteView key);

}  // namespace sim::token
