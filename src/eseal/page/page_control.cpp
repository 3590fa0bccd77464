// The web-page seal as the bridge host offers it: its methods in the order of their dispatch numbers, the page
// script's own methods (named with a leading "_"), and its four events. Every call runs on the seal thread, and the
// calls of one control run one after another: a page waits for each of its calls, so while one control waits for the
// user only the others' calls may go on.

#include "page_control.h"

#include <memory>
#include <mutex>

#include "common/base64.h"
#include "common/json.h"
#include "eseal/page_sealer.h"
#include "eseal/qt_seal_ui.h"
#include "eseal/settings.h"
#include "platform/text.h"
#include "seal_thread.h"
#include "ui/guest_application.h"
#include "web/dispatch_table.h"

namespace eseal {
namespace {

using namespace web::dispatch;
using web::Value;

// The same four names that event_name() returns for the enumerators of PageEvent. The host is told
// of the events through this list, so a new event needs its name both here and there.
constexpr std::string_view kEvents[] = {"OnSign", "OnVerify", "OnSignRemoved", "OnSigned"};

// Keeps the low 16 bits of the number, since the sizes, offsets and draw mode that pass through
// here are short values. The result wraps and is not clamped: 40000 becomes -25536, and
// SetDisplayRect() then treats such a width as not given, because it is not above 0.
int16_t short_number(Arguments a, size_t i) {
    return static_cast<int16_t>(number(a, i));
}

// Truth values cross to the page as the numbers 1 and 0, not as a boolean type.
Value flag(bool value) {
    return Value(int32_t{value ? 1 : 0});
}

// The result of an entry that returns nothing. Table entries use it after a comma, as in "return
// c.OnDraw(), none();": the call on the left runs first and its own result is dropped.
Value none() {
    return Value();
}

// What the page script reports, in JSON whose texts the host has made GBK.

std::string gbk_member(const Json::Value& value, const char* key) {
    // The seal matches names and signs values as GBK bytes, so form texts are converted here,
    // before they enter the snapshot.
    return platform::to_gbk(json::text_member(value, key));
}

// The comparison is exact and expects lower case. Whatever else comes in, "select" or "INPUT" for
// instance, becomes kOther, which a form seal does not cover.
FormElement::Tag tag_of(const std::string& tag) {
    if (tag == "input")
        return FormElement::Tag::kInput;
    if (tag == "textarea")
        return FormElement::Tag::kTextArea;
    return FormElement::Tag::kOther;
}

// Builds a whole new snapshot from one report. Nothing is merged with the page before it, because
// SetPage() replaces the old snapshot completely: a form or rect that the script leaves out is
// gone for the operations that follow.
PageSnapshot snapshot_of(const std::string& gbk_json) {
    PageSnapshot page;
    const Json::Value value = json::read(gbk_json).value_or(Json::Value());
    // JSON that cannot be read has become a null value by now and leaves here as well. The page is
    // then empty with ready false, so OnDraw() keeps a pending verification for a later report.
    if (!value.isObject())
        return page;
    // A missing member reads as null, which asBool() turns into false: a report without "ready"
    // counts as a document that is still loading.
    page.ready = value["ready"].asBool();
    const Json::Value& style = value["style"];
    page.style = {json::int_member(style, "left"), json::int_member(style, "top"), json::int_member(style, "width"),
                  json::int_member(style, "height"), style["absolute"].asBool()};
    // A missing or null list gives no rounds of the loop. Forms and their elements are stored in
    // the order in which the script reports them.
    for (const Json::Value& form : value["forms"]) {
        PageForm& read = page.forms.emplace_back();
        read.name = gbk_member(form, "name");
        read.id = gbk_member(form, "id");
        for (const Json::Value& element : form["elements"])
            read.elements.push_back({tag_of(json::text_member(element, "tag")), gbk_member(element, "name"),
                                     gbk_member(element, "value"), gbk_member(element, "type")});
    }
    const Json::Value& rects = value["rects"];
    // The member names are the element names. The lookup in the JSON needs the name as it was
    // read, while the map key has to be GBK, because GetElementRect() searches with the GBK name
    // that SetOffsetPos() got from the page.
    for (const std::string& name : rects.getMemberNames()) {
        const Json::Value& rect = rects[name];
        page.rects[platform::to_gbk(name)] = {json::int_member(rect, "left"), json::int_member(rect, "top"),
                                              json::int_member(rect, "width"), json::int_member(rect, "height")};
    }
    return page;
}

/// What the script applies to the page after each call.
std::string view_of(const PageSealer& sealer) {
    // Reads the sealer's state after the last call and changes nothing. The picture itself is left
    // out: only its version goes along, and the script fetches the bytes through "_picture".
    Json::Value view;
    const ElementStyle& style = sealer.style();
    view["left"] = style.left;
    view["top"] = style.top;
    view["width"] = style.width;
    view["height"] = style.height;
    view["absolute"] = style.absolute;
    view["visible"] = sealer.visible();
    view["picture"] = sealer.picture_version();
    // The JSON writer works in UTF-8, so the GBK anchor name is converted for it first. The
    // finished text is turned into GBK as a whole at the end, like the other texts that cross to
    // the page.
    view["anchor"] = platform::from_gbk(sealer.anchor());
    view["interval"] = sealer.verify_interval_ms();
    return platform::to_gbk(json::write_compact_utf8(view));
}

using Entry = web::DispatchEntry<PageSealer>;

// The position of an entry is the index that call() receives, and methods() derives its
// descriptions from this same table, so the two cannot drift apart. An entry inserted in the
// middle shifts the index of every entry after it. The table is built on first use and then shared
// by all controls, which is why the entries get their sealer as a parameter.
const std::vector<Entry>& table() {
    static const std::vector<Entry> entries = {
        // Properties, as the script's accessors reach them.
        {{"get_Visible", {}, L}, [](PageSealer& c, Arguments) { return flag(c.GetVisible()); }},
        {{"put_Visible", {L}, N}, [](PageSealer& c, Arguments a) { return c.SetVisible(number(a, 0) != 0), none(); }},
        {{"get_Signature", {}, S}, [](PageSealer& c, Arguments) { return text_result(c.GetSignature()); }},
        {{"put_Signature", {S}, N}, [](PageSealer& c, Arguments a) { return c.PutSignature(text(a, 0)), none(); }},
        {{"get_Editable", {}, L}, [](PageSealer& c, Arguments) { return flag(c.GetEditable()); }},
        {{"put_Editable", {L}, N}, [](PageSealer& c, Arguments a) { return c.SetEditable(number(a, 0) != 0), none(); }},
        {{"get_OppositeX", {}, L}, [](PageSealer& c, Arguments) { return Value(int32_t{c.GetOppositeX()}); }},
        {{"put_OppositeX", {L}, N}, [](PageSealer& c, Arguments a) { return c.SetOppositeX(number(a, 0)), none(); }},
        {{"get_OppositeY", {}, L}, [](PageSealer& c, Arguments) { return Value(int32_t{c.GetOppositeY()}); }},
        {{"put_OppositeY", {L}, N}, [](PageSealer& c, Arguments a) { return c.SetOppositeY(number(a, 0)), none(); }},
        {{"get_DrawMode", {}, L}, [](PageSealer& c, Arguments) { return Value(int32_t{c.GetDrawMode()}); }},
        {{"put_DrawMode", {L}, N},
         [](PageSealer& c, Arguments a) { return c.SetDrawMode(short_number(a, 0)), none(); }},

        {{"SignFormFields", {S, S, L}, L, "对表单域签章"},
         [](PageSealer& c, Arguments a) { return flag(c.SignFormFields(text(a, 0), text(a, 1), number(a, 2) != 0)); }},
        {{"GetXPos", {}, L}, [](PageSealer& c, Arguments) { return Value(int32_t{c.GetXPos()}); }},
        {{"GetYPos", {}, L}, [](PageSealer& c, Arguments) { return Value(int32_t{c.GetYPos()}); }},
        {{"SetProtectForm", {S, S}, L},
         [](PageSealer& c, Arguments a) { return flag(c.SetProtectForm(text(a, 0), text(a, 1))); }},
        {{"IsSigned", {}, L, "1 签章有效，-1 签章无效，0 未签章"},
         [](PageSealer& c, Arguments) { return Value(int32_t{c.IsSigned()}); }},
        {{"GetVisible", {}, L}, [](PageSealer& c, Arguments) { return flag(c.GetVisible()); }},
        {{"SetVisible", {L}, N}, [](PageSealer& c, Arguments a) { return c.SetVisible(number(a, 0) != 0), none(); }},
        {{"GetSignature", {}, S}, [](PageSealer& c, Arguments) { return text_result(c.GetSignature()); }},
        {{"SetSignature", {S}, L}, [](PageSealer& c, Arguments a) { return flag(c.SetSignature(text(a, 0))); }},
        {{"Sign", {S}, S, "对数据签章"}, [](PageSealer& c, Arguments a) { return text_result(c.Sign(text(a, 0))); }},
        {{"VerifyFormFields", {}, L}, [](PageSealer& c, Arguments) { return Value(int32_t{c.VerifyFormFields()}); }},
        {{"Verify", {S, S}, L, "验证数据签章"},
         [](PageSealer& c, Arguments a) { return Value(int32_t{c.Verify(text(a, 0), text(a, 1))}); }},
        {{"SetCtrlPos", {L, L}, N},
         [](PageSealer& c, Arguments a) { return c.SetCtrlPos(number(a, 0), number(a, 1)), none(); }},
        {{"RemoveSign", {}, L}, [](PageSealer& c, Arguments) { return flag(c.RemoveSign()); }},
        {{"SetDisplayRect", {L, L, L, L}, L},
         [](PageSealer& c, Arguments a) {
             // A width or height of 0 or less counts as not given. The result is 1 whatever the
             // numbers are, since SetDisplayRect() falls back to the picture's own size.
             return flag(
                 c.SetDisplayRect(short_number(a, 0), short_number(a, 1), short_number(a, 2), short_number(a, 3)));
         }},
        {{"SavePic", {S}, L}, [](PageSealer&, Arguments) { return flag(true); }},
        {{"IsKeyReady", {}, L}, [](PageSealer& c, Arguments) { return flag(c.IsKeyReady()); }},
        {{"GetCerOID", {}, S}, [](PageSealer& c, Arguments) { return text_result(c.GetCerOID()); }},
        {{"GetCerInfo", {L}, S}, [](PageSealer& c, Arguments a) { return text_result(c.GetCerInfo(number(a, 0))); }},
        {{"SetKeyPassWord", {S}, N}, [](PageSealer& c, Arguments a) { return c.SetKeyPassWord(text(a, 0)), none(); }},
        {{"SetWebServiceURL", {S}, N},
         [](PageSealer& c, Arguments a) { return c.SetWebServiceURL(platform::from_gbk(text(a, 0))), none(); }},
        {{"SetSignLogMemo", {S}, N},
         [](PageSealer& c, Arguments a) { return c.SetSignLogMemo(platform::from_gbk(text(a, 0))), none(); }},
        {{"SetDefaultSize", {L, L}, N},
         [](PageSealer& c, Arguments a) { return c.SetDefaultSize(short_number(a, 0), short_number(a, 1)), none(); }},
        {{"GetUKeyESealFile", {}, S}, [](PageSealer&, Arguments) { return text_result({}); }},
        {{"ShowLastVerifyResult", {}, N}, [](PageSealer& c, Arguments) { return c.ShowLastVerifyResult(), none(); }},
        {{"SignByPicData", {S, S, S}, S}, [](PageSealer&, Arguments) { return text_result({}); }},
        {{"Base64Encode", {S}, S, "文件内容的Base64编码"},
         [](PageSealer&, Arguments a) { return text_result(PageSealer::Base64Encode(text(a, 0))); }},
        {{"GetESealFromSignature", {S}, S},
         [](PageSealer&, Arguments a) { return text_result(PageSealer::GetESealFromSignature(text(a, 0))); }},
        {{"RemoveESign", {L}, L}, [](PageSealer& c, Arguments a) { return flag(c.RemoveESign(number(a, 0) != 0)); }},
        {{"SetOffsetPos", {S, L, L}, L},
         [](PageSealer& c, Arguments a) {
             return flag(c.SetOffsetPos(text(a, 0), short_number(a, 1), short_number(a, 2)));
         }},
        {{"GetSignTime", {}, S},
         [](PageSealer& c, Arguments) { return text_result(platform::to_gbk(c.GetSignTime())); }},
        {{"AboutBox", {}, N}, [](PageSealer& c, Arguments) { return c.AboutBox(), none(); }},

        // The page script's own.
        {{"_page", {S}, N}, [](PageSealer& c, Arguments a) { return c.SetPage(snapshot_of(text(a, 0))), none(); }},
        {{"_load", {L, L, S}, N},
         [](PageSealer& c, Arguments a) { return c.Load(number(a, 0) != 0, number(a, 1) != 0, text(a, 2)), none(); }},
        {{"_draw", {}, N}, [](PageSealer& c, Arguments) { return c.OnDraw(), none(); }},
        {{"_tick", {}, N}, [](PageSealer& c, Arguments) { return c.OnVerifyTimer(), none(); }},
        {{"_drag", {L, L}, L}, [](PageSealer& c, Arguments a) { return flag(c.DragBy(number(a, 0), number(a, 1))); }},
        {{"_menu", {}, N}, [](PageSealer& c, Arguments) { return c.OnContextMenu(), none(); }},
        {{"_view", {}, S}, [](PageSealer& c, Arguments) { return text_result(view_of(c)); }},
        {{"_picture", {}, S},
         [](PageSealer& c, Arguments) { return text_result(base64_encode(c.picture().transparent_png())); }},
    };
    return entries;
}

// Has to be static: PageSealerControl::methods() hands out a span over this vector, which would
// dangle if the vector were made anew for each call.
const std::vector<web::Method>& methods() {
    static const std::vector<web::Method> described = web::methods_of(table());
    return described;
}

// The switch has no default, so that a compiler which checks enum switches can point out an
// enumerator without a name.
const char* event_name(PageEvent event) {
    switch (event) {
        case PageEvent::kOnSign: return "OnSign";
        case PageEvent::kOnVerify: return "OnVerify";
        case PageEvent::kOnSignRemoved: return "OnSignRemoved";
        case PageEvent::kOnSigned: return "OnSigned";
    }
    // Reached only with a value that is none of the enumerators.
    return "";
}

// One user interface serves all controls. Each PageSealer keeps a reference to it, so it has to
// outlive them, which its static lifetime provides. The first call constructs it and must come
// after ui::ensure_application(), as in the constructor below.
QtSealUi& seal_ui() {
    // On the seal thread, which is the one that starts Qt.
    static QtSealUi ui;
    return ui;
}

// Ties one PageSealer to the seal thread: the sealer is created, called and destroyed there,
// whichever thread the host calls from. The mutex puts the calls of this one control in order, and
// the seal thread is shared with the other controls.
class PageSealerControl final : public web::PageControl {
public:
    // The work handed to the seal thread refers to this object and to the local sink, so it relies
    // on run_on_seal_thread() returning only when the work is done.
    explicit PageSealerControl(std::shared_ptr<web::EventSink> sink) {
        run_on_seal_thread([&] {
            ui::ensure_application();
            // The event callback holds its own copy of the shared pointer, so the sink lives at
            // least as long as the sealer that raises events through it.
            m_sealer = std::make_unique<PageSealer>(seal_ui(),
                                                    [sink](PageEvent event) { sink->raise(event_name(event), {}); });
            // The interval is read once for each control. A changed setting therefore reaches
            // controls created afterwards, not this one.
            m_sealer->set_verify_interval_ms(Settings::load().page_verify_interval_ms);
        });
    }
    ~PageSealerControl() override {
        // Waits for a call that is still running on this control, so that its sealer is not
        // destroyed under it. The lock is released at the end of this body, before the mutex
        // itself goes.
        const std::lock_guard in_turn(m_calls);
        run_on_seal_thread([&] { m_sealer.reset(); });
    }
    PageSealerControl(const PageSealerControl&) = delete;
    PageSealerControl& operator=(const PageSealerControl&) = delete;

    // The qualified name is needed: a plain methods() would find this member function and call
    // itself without end.
    std::span<const web::Method> methods() const override { return eseal::methods(); }
    std::span<const std::string_view> events() const override { return kEvents; }
    Value call(size_t index, std::span<const Value> arguments) override {
        // Taken before the work goes to the seal thread. A second call to this control thus waits
        // here and does not occupy the thread that the other controls need.
        const std::lock_guard in_turn(m_calls);
        Value result;
        run_on_seal_thread([&] {
            // The result is fixed before OnDraw() runs. After put_Signature with a form seal on a
            // ready page, the verification happens within the same call and the next IsSigned
            // reports its outcome, whereas SetSignature returns the state from before that
            // verification.
            result = web::call_entry(table(), index, *m_sealer, arguments);
            // The page is drawn again after every call, and a seal that it was given is verified then.
            m_sealer->OnDraw();
        });
        return result;
    }

private:
    // One mutex for each control, not one for all: a control that waits for the user holds up its
    // own calls only.
    std::mutex m_calls;
    // Touched on the seal thread only, and already empty when the members are destroyed.
    std::unique_ptr<PageSealer> m_sealer;
};

}  // namespace

// The control is complete when this returns, since its constructor has by then created the sealer
// on the seal thread.
std::unique_ptr<web::PageControl> create_page_sealer(std::shared_ptr<web::EventSink> sink) {
    return std::make_unique<PageSealerControl>(std::move(sink));
}

}  // namespace eseal
