#include "registration.h"

#include <cstdio>
#include <string>

#include "platform/key_tree.h"
#include "platform/process.h"
#include "platform/text.h"

namespace padservice {
namespace {

namespace key_tree = platform::key_tree;

constexpr const char* kServiceName = "VemoSignpadSvr";
constexpr const char* kAppId = "{18F29FF3-9879-4AA4-ACF9-B61A59126373}";
constexpr std::string_view kAppIdKey = R"(software\classes\AppID\{18F29FF3-9879-4AA4-ACF9-B61A59126373})";
constexpr std::string_view kProgramKey = R"(software\classes\AppID\PadService.EXE)";

bool complain(const char* text) {
    std::fprintf(stderr, "%s: %s\n", kServiceName, text);
    return false;
}

/// Whether the service manager did it; nothing when there is none to ask.
std::optional<bool> systemctl(const char* verb) {
    auto process = platform::Process::start({{"systemctl", "--quiet", verb, std::string(kServiceName) + ".service"}});
    return process ? std::optional(process->wait(platform::Deadline::never()) == 0) : std::nullopt;
}

bool install() {
    const std::optional<bool> enabled = systemctl("enable");
    if (!enabled)
        return complain("Couldn't open service manager");
    return *enabled || complain("Couldn't create service");
}

bool uninstall() {
    if (systemctl("is-enabled") != true)
        return true;
    if (systemctl("stop") != true)
        return complain("Couldn't open service");
    return systemctl("disable") == true || complain("Service could not be deleted");
}

bool forget_app_id() {
    return key_tree::remove_key(kAppIdKey) && key_tree::remove_key(kProgramKey);
}

bool register_app_id() {
    return forget_app_id() && key_tree::set(kAppIdKey, {{"", "PadService"}}) &&
           key_tree::set(kProgramKey, {{"AppID", kAppId}});
}

bool mark_as_service() {
    return key_tree::set(kAppIdKey, {{"LocalService", "PadService"}, {"ServiceParameters", "-Service"}});
}

}  // namespace

std::optional<bool> run_registration_switch(std::string_view argument) {
    const auto is = [&](std::string_view name) {
        return argument.find_first_of("-/") == 0 && platform::equal_ignoring_case(argument.substr(1), name);
    };
    if (is("UnregServer"))
        return uninstall() && forget_app_id();
    if (is("RegServer"))
        return uninstall() && register_app_id();
    if (is("Service"))
        return register_app_id() && mark_as_service() && install();
    return std::nullopt;
}

}  // namespace padservice
