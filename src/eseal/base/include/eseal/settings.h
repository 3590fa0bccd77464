#pragma once

#include <string>

namespace eseal {

/// What an installation chooses: the settings file "ESeal.ini".
/// A missing or empty entry has the value given here.
struct Settings {
    /// The private OID arc of the authority that issues the users' certificates.
    std::string ownerOidArc = "2.999";
    /// Where a call goes whose own address cannot be understood.
    std::string default_endpoint = "http://127.0.0.1:8080/kptr/services/KptrWS";
    /// The XML namespace in which the seal-management service publishes its operations.
    std::string service_namespace = "urn:KptrWS";
    int service_timeout_seconds = 30;
    /// Opened by the link in the about dialogs, which have none while this is empty.
    std::string about_url;
    /// How often a seal on a web page checks its form again.
    static constexpr int kDefaultPageVerifyIntervalMs = 20000;
    int page_verify_interval_ms = kDefaultPageVerifyIntervalMs;

    static Settings load();
};

}  // namespace eseal
