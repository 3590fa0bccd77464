// The environment check as a page control: one method, QuillorCheck, that gives 0 or the first failed check.

#include "common/log.h"
#include "environment_check.h"
#include "platform/text.h"
#include "web/page_control.h"

namespace {

/// The control has a class id and no ProgID.
constexpr std::string_view kClassName = "clsid:FE0841AA-886D-497D-AF35-74D2D3B125CC";

const web::Method kMethods[] = {{"QuillorCheck", {}, web::Kind::kLong}};

class EnvCheckControl final : public web::PageControl {
public:
    explicit EnvCheckControl(CameraCheck camera) : m_camera(std::move(camera)) {}

    std::span<const web::Method> methods() const override { return kMethods; }
    std::span<const std::string_view> events() const override { return {}; }
    web::Value call(size_t, std::span<const web::Value>) override {
        // Every call has a log of its own, as the check is often the first thing a page does.
        const bool logging = open_module_log("QuillorEnvCheck.log", {});
        (void)logging;
        return web::Value(run_environment_check(m_camera));
    }

private:
    CameraCheck m_camera;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) std::unique_ptr<web::PageControl> web_create_control(
    // NOLINTNEXTLINE(performance-unnecessary-value-param): the signature is fixed by web::CreateControl
    std::string_view class_name, std::shared_ptr<web::EventSink>) {
    if (!platform::equal_ignoring_case(class_name, kClassName))
        return nullptr;
    return std::make_unique<EnvCheckControl>(media_host_camera_check);
}
