#include "key_folder.h"

#include <algorithm>
#include <cctype>

#include "common/ini_parser.h"
#include "crypto/private_key.h"
#include "platform/named_lock.h"
#include "platform/text.h"
#include "settings.h"

namespace zrq {
namespace {

namespace fs = std::filesystem;

constexpr char kDescriptionFile[] = "key.ini";
constexpr char kCertificateFile[] = "certificate.pem";
constexpr char kPrivateKeyFile[] = "private_key.pem";
constexpr char kCounterFile[] = "tries_left";
constexpr char kFilesFolder[] = "files";

constexpr size_t kMaxIdentifierSize = 32;
constexpr std::chrono::seconds kLockPatience{30};

/// Serial numbers and container ids stand in lists, so they must hold no separator.
bool is_identifier(const std::string& text) {
    return !text.empty() && text.size() <= kMaxIdentifierSize && platform::percent_encode(text) == text;
}

/// "VVVV_PPPP" in upper-case hexadecimal, as a USB device reports its ids; "0000_0000" for anything else.
std::string vid_pid_of(std::string text) {
    constexpr size_t kSeparatorAt = 4;
    const auto is_digit_or_separator = [&](const char& c) {
        return &c - text.data() == kSeparatorAt ? c == '_' : std::isxdigit(static_cast<uint8_t>(c)) != 0;
    };
    if (text.size() != 2 * kSeparatorAt + 1 || !std::ranges::all_of(text, is_digit_or_separator))
        return "0000_0000";
    std::ranges::transform(text, text.begin(), [](char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

std::vector<platform::Path> sorted_entries(const platform::Path& folder) {
    std::vector<platform::Path> entries;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error); !error && entry != fs::directory_iterator();
         entry.increment(error))
        entries.push_back(entry->path());
    std::ranges::sort(entries);
    return entries;
}

template <typename Test>
std::optional<KeyFolder> first_key(Test matches) {
    for (KeyFolder& key : KeyFolder::plugged_in()) {
        if (matches(key))
            return std::move(key);
    }
    return std::nullopt;
}

}  // namespace

std::vector<KeyFolder> KeyFolder::plugged_in() {
    std::vector<KeyFolder> keys;
    for (const platform::Path& place : Settings::read().key_folders) {
        for (const platform::Path& folder : sorted_entries(place)) {
            auto key = open(folder);
            if (key && std::ranges::count(keys, key->serial(), &KeyFolder::serial) == 0)
                keys.push_back(std::move(*key));
        }
    }
    return keys;
}

std::optional<KeyFolder> KeyFolder::with_container(std::string_view container) {
    return first_key([&](const KeyFolder& key) { return key.container() == container; });
}

std::optional<KeyFolder> KeyFolder::with_serial(std::string_view serial) {
    return first_key([&](const KeyFolder& key) { return key.serial() == serial; });
}

std::optional<KeyFolder> KeyFolder::open(const platform::Path& folder) {
    IniParser description;
    if (!description.load(folder / kDescriptionFile))
        return std::nullopt;
    KeyFolder key;
    key.m_folder = folder;
    key.m_serial = description.get_string("Serial", "Key");
    key.m_container_id = description.get_string("Container", "Key");
    key.m_vid_pid = vid_pid_of(description.get_string("VidPid", "Key"));
    auto certificates = crypto::certificates_from_pem(platform::read_file(folder / kCertificateFile).value_or(Bytes()));
    if (!is_identifier(key.m_serial) || !is_identifier(key.m_container_id) || certificates.empty())
        return std::nullopt;
    key.m_certificate = std::move(certificates.front());
    return key;
}

std::string KeyFolder::user_name() const {
    std::string name = crypto::name_part(X509_get_subject_name(certificate()), NID_commonName).value_or(m_serial);
    std::ranges::replace_if(
        name, [](char c) { return c == '|' || c == '&' || c == '\0'; }, ' ');
    return name;
}

Result<Bytes> KeyFolder::read_file(std::string_view name) const {
    if (!platform::is_one_path_component(name))
        return kBadArgument;
    auto content = platform::read_file(m_folder / kFilesFolder / name);
    return content ? Result(std::move(*content)) : kNoSuchFile;
}

int KeyFolder::tries_left() const {
    if (!platform::file_exists(m_folder / kCounterFile))
        return kMaxTries;
    const Bytes counter = platform::read_file(m_folder / kCounterFile).value_or(Bytes());
    return std::clamp(str_to_int(as_text(counter), 0), 0, kMaxTries);
}

bool KeyFolder::set_tries_left(int count) const {
    return platform::replace_file(m_folder / kCounterFile, std::to_string(count) + '\n');
}

Result<crypto::Key> KeyFolder::unlock(ByteView pin) const {
    const Bytes locked_key = platform::read_file(m_folder / kPrivateKeyFile).value_or(Bytes());
    const platform::NamedLock::Guard guard(platform::NamedLock("ZRQAppCOM " + m_serial), kLockPatience);
    if (!guard || !crypto::is_locked_private_key(locked_key))
        return kFailed;

    const int tries = tries_left();
    if (tries == 0)
        return kLocked;
    if (!set_tries_left(tries - 1))
        return kFailed;
    crypto::Key key = crypto::private_key_from_pem(locked_key, pin);
    if (!key)
        return tries == 1 ? kLocked : kWrongPin;
    if (!set_tries_left(kMaxTries) || X509_check_private_key(certificate(), key.get()) != 1)
        return kFailed;
    return key;
}

}  // namespace zrq
