#include "certlib/zrq_util.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/text.h"

namespace {

/// Enough for nearly every answer, so that few calls are made twice.
constexpr int32_t kFirstCapacity = 4096;

/// -1, which every entry point refuses, for more bytes than a length can count.
int32_t length_of(ByteView bytes) {
    return checked_cast<int32_t>(bytes.size()).value_or(-1);
}

/// The pieces of the text that `terminator` ends.
std::vector<std::string> terminated_pieces(const std::string& text, std::string_view terminator) {
    std::vector<std::string> pieces = platform::split(text, terminator);
    if (!pieces.empty())
        pieces.pop_back();
    return pieces;
}

/// A PIN in UTF-8 as the library takes it: GBK, with a terminator.
SecretBytes narrow_pin(ByteView pin) {
    std::string narrow = platform::to_gbk(as_text(pin));
    SecretBytes terminated(ByteView(std::string_view(narrow.c_str(), narrow.size() + 1)));
    wipe(narrow.data(), narrow.size());
    return terminated;
}

int32_t prompt_through_source(void* source, const char* user, int32_t tries_left, int32_t rejected, char* pin,
                              int32_t capacity) {
    const auto given = (*static_cast<PinSource*>(source))({platform::from_gbk(user), tries_left, rejected != 0});
    const SecretBytes narrow = given ? narrow_pin(given->view()) : SecretBytes();
    if (!given || std::cmp_greater(narrow.size(), capacity))
        return zrq::kNotLoggedIn;
    std::ranges::copy(as_text(narrow.view()), pin);
    return zrq::kOk;
}

}  // namespace

ZRQUtil::ZRQUtil(const platform::Path& library_path) : m_library(library_path) {
    m_last_error = m_library.bound() ? m_library.SOF_Initialize(&m_handle) : zrq::kNotSupported;
    if (m_last_error != zrq::kOk)
        m_handle = nullptr;
}

ZRQUtil::~ZRQUtil() {
    call(m_library.SOF_Finalize);
}

template <typename Function, typename... Arguments>
bool ZRQUtil::call(Function* function, Arguments... arguments) {
    m_last_error = ready() && function ? function(m_handle, arguments...) : zrq::kNotSupported;
    return m_last_error == zrq::kOk;
}

/// Calls a function whose last two parameters are an output buffer and its length; again when it asks for more room.
template <typename Function, typename... Arguments>
std::optional<Bytes> ZRQUtil::fetch(Function* function, Arguments... arguments) {
    constexpr bool kGivesText = std::is_invocable_v<Function, void*, Arguments..., char*, int32_t*>;
    using Unit = std::conditional_t<kGivesText, char, uint8_t>;

    Bytes buffer;
    int32_t length = kFirstCapacity;
    const auto attempt = [&] {
        buffer.resize(static_cast<size_t>(length));
        return call(function, arguments..., reinterpret_cast<Unit*>(buffer.data()), &length);
    };
    if (!attempt() && !(length > kFirstCapacity && attempt()))
        return std::nullopt;
    buffer.resize(std::min(buffer.size(), static_cast<size_t>(std::max(length, 0))));
    return buffer;
}

template <typename Function, typename... Arguments>
std::optional<std::string> ZRQUtil::fetch_text(Function* function, Arguments... arguments) {
    const auto bytes = fetch(function, arguments...);
    if (!bytes)
        return std::nullopt;
    const std::string_view text = as_text(*bytes);
    return platform::from_gbk(text.substr(0, text.find('\0')));
}

bool ZRQUtil::set_user_config(int32_t item, const std::string& value) {
    return call(m_library.SetUserConfig, item, platform::to_gbk(value).c_str());
}

std::optional<int> ZRQUtil::device_count() {
    constexpr int32_t kUsbKeys = 1;
    int32_t count = 0;
    return call(m_library.GetDeviceCountEx, kUsbKeys, &count) ? std::optional(count) : std::nullopt;
}

std::optional<std::vector<std::string>> ZRQUtil::device_serials() {
    const auto list = fetch_text(m_library.GetAllDeviceSN);
    return list ? std::optional(terminated_pieces(*list, ";")) : std::nullopt;
}

std::optional<std::string> ZRQUtil::device_info(const std::string& serial, int32_t item) {
    return fetch_text(m_library.GetDeviceInfo, platform::to_gbk(serial).c_str(), item);
}

std::optional<std::string> ZRQUtil::user_list() {
    return fetch_text(m_library.SOF_GetUserList);
}

std::optional<std::vector<KeyUser>> ZRQUtil::users() {
    const auto list = user_list();
    if (!list)
        return std::nullopt;
    std::vector<KeyUser> users;
    for (const std::string& entry : terminated_pieces(*list, "&&&")) {
        if (const auto pieces = platform::split(entry, "||"); pieces.size() == 2)
            users.push_back({pieces[0], pieces[1]});
    }
    return users;
}

std::optional<Bytes> ZRQUtil::export_certificate(const std::string& container) {
    return fetch(m_library.SOF_ExportUserCert, platform::to_gbk(container).c_str());
}

std::optional<Bytes> ZRQUtil::read_file(const std::string& container, const std::string& name) {
    return fetch(m_library.SOF_ReadFile, platform::to_gbk(container).c_str(), platform::to_gbk(name).c_str());
}

bool ZRQUtil::login(const std::string& container, ByteView pin) {
    return call(m_library.SOF_Login, platform::to_gbk(container).c_str(), as_text(narrow_pin(pin).view()).data());
}

std::optional<int> ZRQUtil::pin_tries_left(const std::string& container) {
    int32_t count = 0;
    const bool known = call(m_library.SOF_GetPinRetryCount, platform::to_gbk(container).c_str(), &count);
    return known ? std::optional(count) : std::nullopt;
}

void ZRQUtil::set_pin_source(PinSource source) {
    m_pin_source = std::move(source);
    call(m_library.SetPinPrompt, m_pin_source ? prompt_through_source : nullptr, static_cast<void*>(&m_pin_source));
}

std::optional<Bytes> ZRQUtil::sign_data(const std::string& container, ByteView data) {
    return fetch(m_library.SOF_SignData, platform::to_gbk(container).c_str(), data.data(), length_of(data));
}

std::optional<Bytes> ZRQUtil::sign_digest(const std::string& container, ByteView digest) {
    return fetch(m_library.SOF_SignHashData, platform::to_gbk(container).c_str(), digest.data(), length_of(digest));
}

bool ZRQUtil::verify_signed_data(ByteView certificate, ByteView data, ByteView signature) {
    return call(m_library.SOF_VerifySignedData, certificate.data(), length_of(certificate), data.data(),
                length_of(data), signature.data(), length_of(signature));
}

bool ZRQUtil::validate_certificate(ByteView certificate) {
    return call(m_library.SOF_ValidateCert, certificate.data(), length_of(certificate));
}

std::optional<std::string> ZRQUtil::certificate_info(ByteView certificate, int32_t item) {
    return fetch_text(m_library.SOF_GetCertInfo, certificate.data(), length_of(certificate), item);
}

std::optional<int64_t> ZRQUtil::certificate_time(ByteView certificate, zrq::CertItem item) {
    const auto text = certificate_info(certificate, item);
    if (!text)
        return std::nullopt;
    if (const auto time = platform::parse_compact_time(*text))
        return platform::epoch_seconds(*time, platform::kUtcPlus8);
    m_last_error = zrq::kBadCertificate;
    return std::nullopt;
}

std::optional<std::string> ZRQUtil::certificate_extension(ByteView certificate, const std::string& oid) {
    return fetch_text(m_library.SOF_GetCertInfoByOid, certificate.data(), length_of(certificate), oid.c_str());
}

std::optional<std::string> ZRQUtil::certificate_entity(ByteView certificate) {
    return fetch_text(m_library.SOF_GetCertEntity, certificate.data(), length_of(certificate));
}

std::optional<Bytes> ZRQUtil::encrypt_for(ByteView certificate, ByteView data) {
    return fetch(m_library.SOF_PubKeyEncrypt, certificate.data(), length_of(certificate), data.data(), length_of(data));
}

bool ZRQUtil::set_encrypt_method(int32_t method) {
    return call(m_library.SOF_SetEncryptMethod, method);
}

std::optional<Bytes> ZRQUtil::encrypt_with_key(ByteView key, ByteView data) {
    return fetch(m_library.SOF_SymEncryptData, key.data(), length_of(key), data.data(), length_of(data));
}
