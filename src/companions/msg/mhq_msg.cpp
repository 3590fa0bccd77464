#include <QApplication>

#include "MHQMsg.h"
#include "common/log.h"
#include "mhq_msg_dlg.h"
#include "platform/text.h"
#include "ui/widget_port.h"

namespace {

/// The library's settings and log, from its first box to the end of the process.
class Module {
public:
    Module() {
        // Without the file the defaults hold: the message may be the very one that reports a broken installation.
        m_config.load();
        m_config.read_values();
        open_module_log("MHQMsg.log", m_config.CachePath);
        QZ_LOG(kInfo) << "Start to logging......";
    }
    ~Module() { QZ_LOG(kInfo) << "Finish to logging......"; }

    const AppConfig& config() const { return m_config; }

private:
    AppConfig m_config;
};

}  // namespace

int MHQMsg::show_dialog(const char* text, MSG_LEVEL level, const char*, int, platform::WindowHandle parent) const {
    static const Module module;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return kNotShown;
    MHQMsgDlg dialog(platform::from_gbk(text ? text : ""), level, module.config(), ui::widget_of(parent));
    dialog.place(m_centre_on_parent);
    return dialog.exec() == QDialog::Accepted ? kOk : kCancel;
}
