/*
 * Builds one action for each row of a table and keeps them in a map by command id. The constructor
 * makes the actions and ties each to the run callback; later the shown state is set from outside
 * through set_checked and set_pdf_active. A press goes out through run, and a toggle's new look
 * has to come back through set_checked. The frame is the actions' Qt parent and deletes them, so
 * the map's pointers are valid no longer than the frame.
 */
#include "command_set.h"

#include <QAction>
#include <QWidget>

#include "framework/icons.h"

namespace {

// Decides two things: whether set_pdf_active leaves the action alone (kFrame), and whether it can
// be checked (kPdfToggle).
enum class Kind {
    kFrame,
    kPdf,
    kPdfToggle,  ///< shows as pressed when the page view says so
};

// A null member means the action goes without it. The row for kCmdZoomDec100 passes a null icon
// just to reach its keys, "Ctrl+1".
struct CommandInfo {
    Command command;
    Kind kind;
    const char* label;
    const char* icon = nullptr;
    const char* keys = nullptr;
    const char* tip = nullptr;
};

// A label that names its own key ends in a tab, which keeps a menu from naming the key again.
constexpr CommandInfo kCommands[] = {
    {kCmdOpen, Kind::kFrame, "打开…", "open", "Ctrl+O", "打开 PDF 文件"},
    {kCmdStartPage, Kind::kFrame, "起始页", "home"},
    {kCmdCloseDocument, Kind::kFrame, "关闭", "close", "Ctrl+W"},
    {kCmdExit, Kind::kFrame, "退出", "exit", "Ctrl+Q"},
    {kCmdSwitchScreen, Kind::kFrame, "切换屏幕", "switch_screen"},
    {kCmdAbout, Kind::kFrame, "关于", "about"},

    {kCmdCopy, Kind::kPdf, "复制 (Ctrl + C)\t", "copy", "Ctrl+C"},
    {kCmdCopyPagePicture, Kind::kPdf, "复制页面图片", "picture"},
    {kCmdSearchWeb, Kind::kPdf, "上网搜索所选文本", "web"},
    {kCmdPanMode, Kind::kPdfToggle, "手形工具", "pan"},
    {kCmdPointerMode, Kind::kPdfToggle, "指针工具", "pointer"},
    {kCmdSelectMode, Kind::kPdfToggle, "选择文本", "select"},

    {kCmdPreviousPage, Kind::kPdf, "上一页 (PgUp)", "previous_page"},
    {kCmdNextPage, Kind::kPdf, "下一页 (PgDn)", "next_page"},
    {kCmdFitWidth, Kind::kPdf, "适合宽度", "fit_width", "Ctrl+2", "自动适应窗口宽度"},
    {kCmdFitHeight, Kind::kPdf, "适合高度", "fit_height", "Ctrl+3", "自动适应窗口高度"},
    {kCmdZoomIn, Kind::kPdf, "放大一点", "zoom_in", "Ctrl+=; Ctrl++", "把页面显示大一点"},
    {kCmdZoomOut, Kind::kPdf, "缩小一点", "zoom_out", "Ctrl+-", "把页面显示小一点"},
    {kCmdZoomDec100, Kind::kPdf, "100%", nullptr, "Ctrl+1"},
    {kCmdZoom75, Kind::kPdf, "75%"},
    {kCmdZoom50, Kind::kPdf, "50%"},
    {kCmdZoom25, Kind::kPdf, "25%"},
    {kCmdZoom12_5, Kind::kPdf, "12.5%"},
    {kCmdZoom7_5, Kind::kPdf, "7.5%"},
    {kCmdZoom5, Kind::kPdf, "5%"},
    {kCmdZoomInc100, Kind::kPdf, "100%"},
    {kCmdZoom125, Kind::kPdf, "125%"},
    {kCmdZoom150, Kind::kPdf, "150%"},
    {kCmdZoom200, Kind::kPdf, "200%"},
    {kCmdZoom400, Kind::kPdf, "400%"},
    {kCmdZoom800, Kind::kPdf, "800%"},
    {kCmdRotateClockwise, Kind::kPdf, "顺时针旋转", "rotate_clockwise", "Ctrl+R"},
    {kCmdRotateCounterClockwise, Kind::kPdf, "逆时针旋转", "rotate_counter_clockwise", "Ctrl+L"},
    {kCmdAutoScroll, Kind::kPdfToggle, "自动滚动", "auto_scroll", "F5"},
    {kCmdAutoScrollFaster, Kind::kPdf, "加快滚动", "faster", "F7"},
    {kCmdAutoScrollSlower, Kind::kPdf, "减慢滚动", "slower", "F6"},
    {kCmdTextMode, Kind::kPdf, "文本模式", "text_mode", "Ctrl+T"},
    {kCmdTogglePane, Kind::kPdf, "隐藏/显示侧边栏", "sidebar", "F4"},

    {kCmdSignByHand, Kind::kPdfToggle, "手写签名", "sign_by_hand", "F8"},
    {kCmdSignWithKey, Kind::kPdfToggle, "UKey签名", "sign_with_key", "F9"},
    {kCmdVerifyDocument, Kind::kPdf, "验证文档", "verify", "F10"},
    {kCmdVerifySignature, Kind::kPdf, "验证签名", "verify"},
    {kCmdViewCertificate, Kind::kPdf, "查看证书信息", "certificate"},
};

QAction* make_action(const CommandInfo& info, QWidget& frame) {
    auto* action = new QAction(info.label, &frame);
    action->setCheckable(info.kind == Kind::kPdfToggle);
    if (info.icon)
        action->setIcon(reader_icon(info.icon));
    // One string can hold several keys, parted by "; ": "Ctrl+=; Ctrl++" gives zooming in two
    // shortcuts.
    if (info.keys)
        action->setShortcuts(QKeySequence::listFromString(info.keys));
    if (info.tip)
        action->setToolTip(info.tip);
    // A shortcut needs its action on a widget; adding it to the frame makes the key independent of
    // any menu or toolbar.
    frame.addAction(action);
    return action;
}

}  // namespace

CommandSet::CommandSet(QWidget& frame, const std::function<void(Command)>& run) {
    for (const CommandInfo& info : kCommands) {
        QAction* action = m_actions[info.command] = make_action(info, frame);
        // Pressing a toggle that is off arrives with checked = true and is set back to false
        // before the command runs. setChecked emits toggled, not triggered, so this cannot run the
        // command again.
        QObject::connect(action, &QAction::triggered, &frame, [action, run, command = info.command](bool checked) {
            // Qt has toggled the button, but only the view knows whether the command takes effect.
            action->setChecked(!checked);
            run(command);
        });
    }
    // No document is open yet, so the PDF commands start out disabled.
    set_pdf_active(false);
}

// Looks the id up with find, because action() uses at(), which throws for an id outside the table.
void CommandSet::set_checked(int command, bool checked) {
    if (const auto found = m_actions.find(command); found != m_actions.end())
        found->second->setChecked(checked);
}

void CommandSet::set_pdf_active(bool active) {
    for (const CommandInfo& info : kCommands) {
        if (info.kind == Kind::kFrame)
            continue;
        action(info.command)->setEnabled(active);
        // A disabled toggle would otherwise still look pressed. Enabling does not restore the
        // mark; that takes a call to set_checked.
        if (!active)
            action(info.command)->setChecked(false);
    }
}
