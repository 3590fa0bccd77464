#include "main_frame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QMimeData>

#include "about.h"
#include "command_line.h"
#include "common/log.h"
#include "common/param_completion.h"
#include "platform/folders.h"
#include "recent_files.h"
#include "screens/device_detection.h"
#include "screens/sign_screen_input.h"
#include "signing/vdoc_pdf_sign.h"
#include "tab_host.h"
#include "theme.h"
#include "vdoc_pdf.h"
#include "window_placement.h"

CMainFrame::CMainFrame(ReaderContext& context)
    : m_context(context),
      m_port(this, [this](const platform::Message& message) { return on_message(message); }),
      m_commands(*this, [this](Command command) { run_command(command); }),
      m_bars(*this, m_commands, context.config, [this](const std::string& path) { post_open_by_hand(path); }),
      m_tabs(new TabHost(context.config, this)),
      m_ledger(context.config),
      m_documents(*this, *m_tabs),
      m_signed_documents(*this, m_documents, m_ledger),
      m_screens(*this, *m_tabs, context, [this] { m_screen_input->cancel_capture(); }),
      m_screen_input(std::make_unique<SignScreenInput>(
          m_port.handle(), context.devices, platform::program_folder(),
          [this](int code, int64_t position) { ForwardToActiveDocument(kUpdatePenInput, code, position); },
          [this](const std::string& text) { m_context.messages.show_message_level3(text); },
          [this] { return m_context.messages.busy(); })) {
    m_context.main_window = m_port.handle();
    m_signed_documents.set_verifier([this](const platform::Path& signed_file) {
        const VDocPDFSign::Verdict verdict = VDocPDFSign(*this).verify_one_sig(signed_file);
        return SignedDocuments::Verdict{verdict.text, verdict.level};
    });
    detect_usb_device(context.config, context.devices);
    m_screen_input->set_pen_offset(context.config.PenXOff, context.config.PenYOff);
    if (is_driven_screen(context.devices.script_device) && m_screen_input->connect_sign_screen())
        m_screen_input->init_key_consumer();
    setWindowTitle(QString::fromStdString(context.config.InkDeskTitle));
    setWindowRole("InkDesk Reader Main Window");
    setStyleSheet(frame_style_sheet());
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(true);
    setCentralWidget(m_tabs);

    m_tabs->on_active_changed = [this] { show_active_document(); };
    m_tabs->on_close_clicked = [this](const QWidget* page) { post_close_document(page); };
    m_documents.on_page_changed = [this] { show_active_document(); };
    m_documents.on_start_page_open_file = [this] {
        // The page's clicks arrive late, so a double click would bring a second dialog.
        if (m_idle.idle())
            m_idle.post([this] { ask_for_file(); });
    };
}

CMainFrame::~CMainFrame() {
    const MHQDocument* active = m_documents.active_document();
    const std::shared_ptr<SignRequest> last_request = active ? active->shared_request() : nullptr;
    m_documents.release_view_list();
    m_screen_input->disconnect_sign_screen();
    m_context.devices.script_device = DEVICE_NULL;
    m_ledger.finish(last_request);
    m_context.main_window = platform::WindowHandle::kNone;
    QZ_LOG(kInfo) << "mainfrm destructor.....";
}

void CMainFrame::start(const CommandLine& line) {
    show_frame(*this, m_context.config);
    m_idle.post([this, line] { run_command_line(line); });
}

void CMainFrame::take_over(HandOff hand_off) {
    bring_to_front(*this);
    m_idle.post(
        [this, waiting = std::make_shared<HandOff>(std::move(hand_off))] { run_command_line(waiting->accept()); });
}

void CMainFrame::run_command_line(const CommandLine& line) {
    if (!ProcessCommandLine(line))
        m_context.messages.show_message_level4("输入的json参数解析错误,无法启动墨痕签！");
}

bool CMainFrame::ProcessCommandLine(const CommandLine& line) {
    auto order = read_command_line(line, m_context.config);
    if (!order)
        return false;
    if (order->close)
        post_close();
    else if (order->param)
        open_for_page(order->document, std::move(*order->param));
    else if (!order->document.empty())
        open(order->document, std::make_shared<SignRequest>(m_context.config));
    else if (!m_documents.active_document())
        m_documents.open_start_page();
    return true;
}

void CMainFrame::open(const std::string& path, std::shared_ptr<SignRequest> request) {
    QZ_LOG(kInfo) << "open file = " << path;
    const MHQDocument* document = m_documents.OpenDocument(path, std::move(request));
    if (!document)
        return;
    add_recent_file(path);
    // A request may ask for its document to come up on the signing screen.
    if (document->request().param.MHQOpenPos == 0 && is_signing_screen(m_context.devices.script_device))
        m_screens.open_on_signing_screen(&document->request().param);
}

void CMainFrame::open_for_page(const std::string& path, JsonParam param) {
    // There is one result file. What is signed for the earlier request from now on would be reported to nobody.
    m_documents.close(m_documents.document_of(m_ledger.page_request()));
    m_documents.close(m_documents.document_at(path));
    open(path, m_ledger.begin_page_request(std::move(param), path));
}

void CMainFrame::post_open_by_hand(const std::string& path) {
    m_idle.post([this, path] {
        auto request = std::make_shared<SignRequest>(m_context.config);
        init_jsonparam_from_appconfig(request->param, m_context.config);
        open(path, std::move(request));
    });
}

void CMainFrame::ask_for_file() {
    const std::vector<std::string> recent = recent_files();
    const QString folder =
        recent.empty() ? QDir::homePath() : QString::fromStdString(platform::Path(recent.front()).parent_path());
    for (const QString& file : QFileDialog::getOpenFileNames(this, "打开", folder, "PDF 文件 (*.pdf *.PDF)"))
        post_open_by_hand(file.toStdString());
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
}

void CMainFrame::dropEvent(QDropEvent* event) {
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            post_open_by_hand(url.toLocalFile().toStdString());
    }
    // A file manager deletes what it believes to have been moved.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void CMainFrame::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    const QRect place = geometry();
    const char* kind = isMinimized()   ? "Receive minimize msg, rc = ["
                       : isMaximized() ? "Receive maximize msg, rc = ["
                                       : "Receive onsize msg = 0, rc = [";
    QZ_LOG(kInfo) << kind << place.left() << " " << place.top() << " " << place.x() + place.width() << " "
                  << place.y() + place.height() << "]";
}

void CMainFrame::run_command(Command command) {
    if (m_idle.signing())
        return;
    switch (command) {
        case kCmdOpen: ask_for_file(); break;
        case kCmdStartPage: m_documents.open_start_page(); break;
        case kCmdCloseDocument: post_close_document(m_tabs->active_page()); break;
        case kCmdAbout: show_about_box(m_context.main_window); break;
        case kCmdSwitchScreen: m_screens.OnSwitchScreen(active_request()); break;
        case kCmdExit: post_close(); break;
        default: ForwardToActiveDocument(kUpdateCommand, command, 0);
    }
}

bool CMainFrame::ForwardToActiveDocument(int command, intptr_t a, intptr_t b) {
    MHQDocument* document = m_documents.active_document();
    if (document)
        document->OnCommand(command, a, b);
    return document != nullptr;
}

void CMainFrame::ForwardToPdfBar(const std::vector<Command>& menu, QPoint screen_point) {
    auto* popup = new QMenu(this);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    for (const Command command : menu)
        popup->addAction(m_commands.action(command));
    popup->popup(screen_point);
}

int64_t CMainFrame::on_message(const platform::Message& message) {
    if (const auto answer = m_screen_input->on_message(message))
        return *answer;
    switch (message.number) {
        case WM_FRAME_UICHECK: m_commands.set_checked(static_cast<int>(message.wParam), message.lParam != 0); break;
        case WM_FRAME_SIGNBUSY: m_idle.set_signing(message.wParam != 0); break;
        case WM_FRAME_SWITCHBACK:
            QZ_LOG(kInfo) << "switch back to main screen";
            m_screens.switch_back_to_main_screen(active_request());
            break;
        default: break;
    }
    return 0;
}

void CMainFrame::show_active_document() {
    auto* pdf = dynamic_cast<VDocPdf*>(m_documents.active_document());
    m_commands.set_pdf_active(pdf != nullptr);
    m_bars.show_page_number(pdf ? pdf->current_page() : 0, pdf ? pdf->engine().page_count() : 0);
}

void CMainFrame::post_signed_document(const platform::Path& signed_file, const platform::Path& document) {
    m_idle.post_first([this, signed_file, document] {
        if (m_signed_documents.take(signed_file, document) && m_context.config.AutoSwitchBack)
            m_screens.switch_back_to_main_screen(active_request());
    });
}

const JsonParam* CMainFrame::active_request() const {
    const MHQDocument* document = m_documents.active_document();
    return document ? &document->request().param : nullptr;
}

void CMainFrame::post_close_document(const QWidget* page) {
    m_idle.post([this, page] { m_documents.close(m_documents.document_in(page)); });
}

void CMainFrame::post_close() {
    m_idle.post_first([this] { exit_reader(); });
}

bool CMainFrame::may_exit() {
    return !m_context.config.PopWhenExist || !m_documents.has_unsigned_fields() ||
           m_context.messages.show_unless_hidden("还有签名尚未完成，确认退出程序?", MSG_QUESTION) != MHQMsg::kCancel;
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // The close box waits its turn too: a signature that has just been made must reach its place first.
    event->ignore();
    m_idle.post([this] { exit_reader(); });
}

void CMainFrame::exit_reader() {
    if (!may_exit())
        return;
    m_idle.clear();
    save_placement(*this);
    hide();
    QApplication::exit();
}
