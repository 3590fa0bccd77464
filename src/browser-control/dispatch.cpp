// The control's scripting surface: its methods, in the order of their dispatch numbers, and its events.

#include "dispatch.h"

#include <mutex>
#include <utility>

#include "common/log.h"
#include "mhq_control.h"
#include "web/dispatch_table.h"

namespace {

using namespace web::dispatch;
using web::Value;

using Entry = web::DispatchEntry<MhqControl>;

// An entry pairs what a page is told of a method (name, argument kinds, result kind and, for some,
// a description) with a lambda that unpacks the arguments and calls the control. The position in
// the list is the method's number: getSignResult is 0, setParameter 1. Inserting or swapping
// entries would renumber those behind, so a new method belongs at the end.
const std::vector<Entry>& table() {
    // The kinds in the braces must agree with what the lambda reads: std::get<web::Text> throws on
    // a Value that holds a number. set_signer_name takes the Text itself, which may hold no
    // string, where other entries go through text(). Setters declared N run first in a comma
    // expression, and the empty Value after the comma becomes the result.
    static const std::vector<Entry> entries = {
        {{"getSignResult", {}, S, "获取签名结果"},
         [](MhqControl& c, Arguments) { return text_result(c.getSignResult()); }},
        {{"setParameter", {S}, L, "设置签名参数"},
         [](MhqControl& c, Arguments a) { return Value(c.setParameter(text(a, 0))); }},
        {{"Base64Encode", {S, S}, S},
         [](MhqControl&, Arguments a) { return text_result(MhqControl::Base64Encode(text(a, 0), text(a, 1))); }},
        {{"Base64Decode", {S}, S},
         [](MhqControl&, Arguments a) { return text_result(MhqControl::Base64Decode(text(a, 0))); }},
        {{"set_doc_id", {S}, L, "设置文档流水号"},
         [](MhqControl& c, Arguments a) { return Value(c.set_doc_id(text(a, 0))); }},
        {{"set_signer_name", {S}, L, "设置签名人姓名"},
         [](MhqControl& c, Arguments a) { return Value(c.set_signer_name(std::get<web::Text>(a[0]))); }},
        {{"need_submit_doc", {L}, N, "签名完成是否需要提交签名PDF，如果提交则关闭墨痕签之后自动删除签名文档"},
         [](MhqControl& c, Arguments a) { return c.need_submit_doc(number(a, 0)), Value(); }},
        {{"need_client_sign", {L}, N, "是否需要客户端进行签名"},
         [](MhqControl& c, Arguments a) { return c.need_client_sign(number(a, 0)), Value(); }},
        {{"need_sign_image", {L}, N, "是否需要返回签名笔迹图像"},
         [](MhqControl& c, Arguments a) { return c.need_sign_image(number(a, 0)), Value(); }},
        {{"check_result", {}, L, "通过通过循环调用此接口来确认签名完成"},
         [](MhqControl& c, Arguments) { return Value(c.check_result()); }},
        {{"set_scroll_range", {L}, N, "设置手写屏一次滚动距离"},
         [](MhqControl& c, Arguments a) { return c.set_scroll_range(number(a, 0)), Value(); }},
        {{"pop_and_close", {L}, N, "签名成功后是否自动关闭"},
         [](MhqControl& c, Arguments a) { return c.pop_and_close(number(a, 0)), Value(); }},
        {{"set_sig_alpha", {L}, N, "设置签名透明度"},
         [](MhqControl& c, Arguments a) { return c.set_sig_alpha(number(a, 0)), Value(); }},
        {{"set_open_pos", {L}, N, "设置手写屏打开位置"},
         [](MhqControl& c, Arguments a) { return c.set_open_pos(number(a, 0)), Value(); }},
        {{"set_pen_attribute", {S, L}, N, "设置签名笔迹的属性"},
         [](MhqControl& c, Arguments a) { return c.set_pen_attribute(text(a, 0), number(a, 1)), Value(); }},
        {{"set_sign_pos", {S}, L, "设置签名位置json串"},
         [](MhqControl& c, Arguments a) { return Value(c.set_sign_pos(text(a, 0))); }},
        {{"set_id_card", {L, S}, N, "设置IDCard"},
         [](MhqControl& c, Arguments a) { return c.set_id_card(number(a, 0), text(a, 1)), Value(); }},
        {{"set_input_pdf", {S, L}, L, "设置需要签名的PDF"},
         [](MhqControl& c, Arguments a) { return Value(c.set_input_pdf(text(a, 0), number(a, 1))); }},
        {{"set_who_find_result", {L}, N, "设置有谁来查找签名结果"},
         [](MhqControl& c, Arguments a) { return c.set_who_find_result(number(a, 0)), Value(); }},
        {{"set_out_pdf_type", {L}, N, "设置输出的PDF是文件名还是文件内容"},
         [](MhqControl& c, Arguments a) { return c.set_out_pdf_type(number(a, 0)), Value(); }},
        {{"start_sign", {}, L, "开始签名"}, [](MhqControl& c, Arguments) { return Value(c.start_sign()); }},
        {{"need_delete_signed_pdf", {L}, N, "设置是否删除签名完成的本地PDF文件"},
         [](MhqControl& c, Arguments a) { return c.need_delete_signed_pdf(number(a, 0)), Value(); }},
        {{"send_pdf_email", {S}, N, "设置是否将签名完成的PDF发送到指定邮箱"},
         [](MhqControl& c, Arguments a) { return c.send_pdf_email(text(a, 0)), Value(); }},
        {{"sync_signed_pdf", {L}, N, "设置是否将签名完成的PDF文件同步到调用方服务器"},
         [](MhqControl& c, Arguments a) { return c.sync_signed_pdf(number(a, 0)), Value(); }},
        {{"sign_pdf_on_server", {S}, L, "设置PDF服务器签名的模版号"},
         [](MhqControl& c, Arguments a) { return Value(c.sign_pdf_on_server(text(a, 0))); }},
        {{"need_sign_pdf_image", {L}, N, "设置是否将签名完成的PDF文件转换为图片并返回"},
         [](MhqControl& c, Arguments a) { return c.need_sign_pdf_image(number(a, 0)), Value(); }},
        {{"getSignResult2", {}, S, "为Version : 2.0.0.0提供输出接口"},
         [](MhqControl& c, Arguments) { return text_result(c.getSignResult2()); }},
        {{"set_timeout", {L}, L}, [](MhqControl& c, Arguments a) { return Value(c.set_timeout(number(a, 0))); }},
        {{"set_extend_screen_location", {L, L}, N},
         [](MhqControl& c, Arguments a) { return c.set_extend_screen_location(number(a, 0), number(a, 1)), Value(); }},
        {{"set_sign_dlg_location", {L, L, L}, L},
         [](MhqControl& c, Arguments a) {
             return Value(c.set_sign_dlg_location(number(a, 0), number(a, 1), number(a, 2)));
         }},
        {{"set_out_file_path", {S, S}, L},
         [](MhqControl& c, Arguments a) { return Value(c.set_out_file_path(text(a, 0), text(a, 1))); }},
        {{"stop_sign", {}, N}, [](MhqControl& c, Arguments) { return c.stop_sign(), Value(); }},
        {{"set_multi_sign", {S}, L}, [](MhqControl& c, Arguments a) { return Value(c.set_multi_sign(text(a, 0))); }},
        {{"set_external_media", {S}, L},
         [](MhqControl& c, Arguments a) { return Value(c.set_external_media(text(a, 0))); }},
    };
    return entries;
}

// Derived from table() rather than written out again, so the descriptions cannot drift from the
// entries that are called.
const std::vector<web::Method>& methods() {
    // Must be static: MhqPageControl::methods() hands out a span over this vector, which would
    // dangle if the vector were built anew for a call.
    static const std::vector<web::Method> described = web::methods_of(table());
    return described;
}

/// `findTimeOut` is declared for pages that attach to it; nothing raises it.
constexpr std::string_view kEvents[] = {"findResult", "findTimeOut"};

/// What every instance of the process shares: the installation's settings and the log.
const AppConfig* module_config() {
    // Runs once per process, at the first request for a control. A failure is kept as well: when
    // the settings do not load, later calls get null without another attempt, until the process
    // starts again.
    static const std::optional<AppConfig> config = [] {
        std::optional<AppConfig> loaded(std::in_place);
        // The empty optional is spelled out with its type because the returns of a lambda without
        // a declared return type must agree; a plain std::nullopt would not compile beside `return
        // loaded`.
        if (!loaded->load()) {
            return std::optional<AppConfig>();
        }
        loaded->read_values();
        if (open_module_log("MHQInnterface.log", loaded->CachePath))
            QZ_LOG(kInfo) << "start to log......";
        // Reached whether or not the log could be opened; a missing log does not keep the control
        // from being created.
        return loaded;
    }();
    // The pointer leads into the static above, so it stays valid for controls created later and is
    // not to be deleted.
    return config ? &*config : nullptr;
}

// Joins one MhqControl to the page host. Calls come in by number through the shared table, and the
// outcome of a signing goes out through the sink as an event. Parameters and results belong to the
// instance, while the table, the descriptions and the settings are common to the process.
class MhqPageControl final : public web::PageControl {
public:
    // The callback owns a share of the sink, so the sink lives at least as long as the callback
    // does. The event carries 0 when a result was found and 1 when the watch ended without one.
    // When the server signs a document directly, the callback runs inside start_sign or
    // setParameter, before that call returns to the page.
    MhqPageControl(const AppConfig& config, std::shared_ptr<web::EventSink> sink)
        : m_control(config, [sink = std::move(sink)](int32_t found) { sink->raise("findResult", {Value(found)}); }) {}

    // The leading :: is needed: a plain methods() would find this member and call itself without
    // end.
    std::span<const web::Method> methods() const override { return ::methods(); }
    std::span<const std::string_view> events() const override { return kEvents; }
    // The index counts entries of table(), and the call acts on this instance's control.
    Value call(size_t index, std::span<const Value> arguments) override {
        return web::call_entry(table(), index, m_control, arguments);
    }

private:
    MhqControl m_control;
};

}  // namespace

// Gives null when the installation's settings cannot be loaded, so the caller has to check before
// use; the sink is then released without an event.
std::unique_ptr<web::PageControl> create_mhq_control(std::shared_ptr<web::EventSink> sink) {
    const AppConfig* config = module_config();
    if (!config)
        return nullptr;
    return std::make_unique<MhqPageControl>(*config, std::move(sink));
}
