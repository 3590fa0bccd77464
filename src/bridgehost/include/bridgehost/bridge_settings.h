#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/file.h"

namespace web {

inline constexpr uint16_t kDefaultPort = 18480;
inline constexpr char kSettingsName[] = "WebBridge.ini";

/// What the bridge host serves, and to whom. The installation's "WebBridge.ini" in the program folder names the
/// controls; the user's own file of that name in the configuration folder lists the web sites that may use them,
/// and may move the port. No site is listed until the user lists it.
struct BridgeSettings {
    uint16_t port = kDefaultPort;
    /// Origins as a browser sends them: "https://sign.example.com", "http://127.0.0.1:8080".
    std::vector<std::string> origins;
    /// Class names in lower case, each with the name of the library that offers it.
    std::map<std::string, std::string> controls;

    static BridgeSettings load(const platform::Path& program_folder, const platform::Path& user_folder);

    bool allows(const std::string& origin) const;
    /// Empty when no library offers the class.
    std::string library_of(const std::string& class_name) const;
};

}  // namespace web
