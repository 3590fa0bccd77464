#include "web_view.h"

#include <QVBoxLayout>

#include "common/app_folders.h"
#include "common/ini_parser.h"
#include "common/log.h"
#include "platform/library.h"
#include "platform/text.h"

VViewWeb::VViewWeb(MHQDocument& document, MHQMainFrame& frame, HtmlViewEvents events, QWidget* parent)
    : QWidget(parent), MHQDocView(document, frame), m_events(std::move(events)) {
    (new QVBoxLayout(this))->setContentsMargins({});
}

void VViewWeb::Activate() {
    // Drawing through OpenGL would make Qt destroy the frame's window and create it anew.
    qputenv("QT_QUICK_BACKEND", "software");
    const auto library = platform::Library::named("InkDeskWeb");
    const auto create = library.function<decltype(create_html_view)>("create_html_view");
    if (!create) {
        QZ_LOG(kError) << "load web engine failed: " << library.error();
        return;
    }
    QWidget* browser = create(this, QUrl(QString::fromStdString(document().GetPath())), m_events);
    layout()->addWidget(browser);
    setFocusProxy(browser);
}

std::string start_page_address() {
    IniParser settings;
    settings.load(get_cfg_ini_path());
    std::string page = platform::native_path(settings.get_string("softmain", "url", "resource/soft_main.html"));
    if (page.find("://") != std::string::npos)
        return page;
    return QUrl::fromLocalFile(QString::fromStdString(get_module_folder() / page)).toEncoded().toStdString();
}
