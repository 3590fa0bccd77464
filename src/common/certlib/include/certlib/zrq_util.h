#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "certlib/sof_library.h"
#include "platform/bytes.h"

/// One entry of the user list.
struct KeyUser {
    std::string name;
    std::string container;  ///< "id/serial number of the key"

    bool operator==(const KeyUser&) const = default;
};

struct PinRequest {
    std::string user;
    int tries_left = 0;
    bool rejected = false;  ///< the PIN before was wrong
};

/// Gives a PIN in UTF-8, or nothing when the person gives up. certlib/pin_dialog.h has one that shows a dialog.
using PinSource = std::function<std::optional<SecretBytes>(const PinRequest&)>;

/// One handle of the certificate-application library, in C++ terms: texts are UTF-8, buffers are sized as needed, and
/// a failure gives nothing, or false, and leaves its zrq::Code in `last_error`. Without a bound library every call
/// fails with zrq::kNotSupported. ZRQAppCOM.h says what each operation does.
class ZRQUtil {
public:
    explicit ZRQUtil(const platform::Path& library_path = {});
    ZRQUtil(const ZRQUtil&) = delete;
    ZRQUtil& operator=(const ZRQUtil&) = delete;
    ~ZRQUtil();

    /// Whether the library is bound and gave a handle.
    bool ready() const { return m_handle != nullptr; }
    const CSofLibrary& library() const { return m_library; }
    void* handle() const { return m_handle; }
    int32_t last_error() const { return m_last_error; }

    bool set_user_config(int32_t item, const std::string& value);

    std::optional<int> device_count();
    std::optional<std::vector<std::string>> device_serials();
    std::optional<std::string> device_info(const std::string& serial, int32_t item);
    std::optional<std::vector<KeyUser>> users();
    /// The user list as the library gives it: "name||container&&&" for each certificate.
    std::optional<std::string> user_list();
    std::optional<Bytes> export_certificate(const std::string& container);
    std::optional<Bytes> read_file(const std::string& container, const std::string& name);

    bool login(const std::string& container, ByteView pin);
    std::optional<int> pin_tries_left(const std::string& container);
    /// Asked whenever something is to be signed without a login.
    void set_pin_source(PinSource source);
    std::optional<Bytes> sign_data(const std::string& container, ByteView data);
    std::optional<Bytes> sign_digest(const std::string& container, ByteView digest);

    bool verify_signed_data(ByteView certificate, ByteView data, ByteView signature);
    bool validate_certificate(ByteView certificate);
    std::optional<std::string> certificate_info(ByteView certificate, int32_t item);
    /// zrq::kCertValidFrom or zrq::kCertValidUntil, in seconds since 1970.
    std::optional<int64_t> certificate_time(ByteView certificate, zrq::CertItem item);
    std::optional<std::string> certificate_extension(ByteView certificate, const std::string& oid);
    std::optional<std::string> certificate_entity(ByteView certificate);

    std::optional<Bytes> encrypt_for(ByteView certificate, ByteView data);
    bool set_encrypt_method(int32_t method);
    std::optional<Bytes> encrypt_with_key(ByteView key, ByteView data);

private:
    template <typename Function, typename... Arguments>
    bool call(Function* function, Arguments... arguments);
    template <typename Function, typename... Arguments>
    std::optional<Bytes> fetch(Function* function, Arguments... arguments);
    template <typename Function, typename... Arguments>
    std::optional<std::string> fetch_text(Function* function, Arguments... arguments);

    CSofLibrary m_library;
    void* m_handle = nullptr;
    int32_t m_last_error = zrq::kOk;
    PinSource m_pin_source;
};
