#include "vdoc_pdf.h"

#include <QUrl>

#include "common/log.h"
#include "framework/commands.h"
#include "password_dialog.h"
#include "platform/process.h"
#include "ui/widget_port.h"

namespace {

constexpr int kLongestPassword = 255;
constexpr int kLongestAddress = 1023;

/// A document is a stranger's: its links may not reach local files or the handlers of other schemes.
void open_web_address(const std::string& address) {
    const QUrl url(QString::fromStdString(address).left(kLongestAddress));
    if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https" && url.scheme() != "mailto"))
        QZ_LOG(kWarn) << "link refused, scheme = " << url.scheme().toStdString();
    else if (auto opener = platform::Process::start({{"xdg-open", url.toEncoded().toStdString()}}))
        opener->detach();
    else
        QZ_LOG(kError) << "start xdg-open failed";
}

}  // namespace

VDocPdf::VDocPdf(std::shared_ptr<SignRequest> request, ReaderContext& context)
    : MHQDocument(std::move(request)), m_context(context), m_pdf_engine(context.config.HidePDF) {}

bool VDocPdf::Open(const std::string& path) {
    if (path.empty())
        return false;
    if (!m_pdf_engine.open(path, this)) {
        QZ_LOG(kError) << "pdf core open failed:" << path;
        return false;
    }
    SetPath(path);
    return true;
}

void VDocPdf::OnCommand(int command, intptr_t a, intptr_t b) {
    if (command == kUpdateFollowLink) {
        OnLinkClicked(*reinterpret_cast<const PdfLink*>(a));  // NOLINT(performance-no-int-to-ptr)
        return;
    }
    if (command == kUpdateCurrentPage) {
        m_current_page = static_cast<int>(a);
        if (on_page_changed)
            on_page_changed();
    }
    UpdateAllViews(command, a, b);
}

void VDocPdf::OnLinkClicked(const PdfLink& link) {
    if (const auto address = PDFEngine::get_link_uri(link))
        open_web_address(*address);
    else if (const int page = m_pdf_engine.get_link_page(link); page != 0)
        UpdateAllViews(kUpdateGoToPage, page, 0);
}

std::optional<std::string> VDocPdf::Ask() {
    CDlgPdfPassword dialog(ui::widget_of(m_context.main_window));
    if (dialog.exec() == QDialog::Accepted) {
        if (dialog.password().size() <= kLongestPassword)
            return dialog.password().toStdString();
        m_context.messages.show_message_level1("密码太长了, 墨痕签打不开!\n请向开发人员报告这个问题!");
    }
    m_password_withheld = true;
    return std::nullopt;
}
