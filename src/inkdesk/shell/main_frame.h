#pragma once

#include <QMainWindow>

#include "command_set.h"
#include "common/reader_instance.h"
#include "doc_manager.h"
#include "frame_bars.h"
#include "idle_queue.h"
#include "request_ledger.h"
#include "screen_switch.h"
#include "signed_documents.h"
#include "ui/widget_port.h"

class SignScreenInput;

/// The reader's window. It routes command lines, commands and messages to the collaborators that do the work.
class CMainFrame final : public QMainWindow, public MHQMainFrame {
public:
    explicit CMainFrame(ReaderContext& context);
    /// Closes the documents and writes the result file.
    ~CMainFrame() override;

    /// Shows the window and queues the process's own command line.
    void start(const CommandLine& line);
    /// Queues the command line of a later start.
    void take_over(HandOff hand_off);

    /// False when its parameters are refused.
    bool ProcessCommandLine(const CommandLine& line);

    /// Passes an Update to the document of the active tab. False when there is none.
    bool ForwardToActiveDocument(int command, intptr_t a, intptr_t b);

    ReaderContext& context() override { return m_context; }
    void ForwardToPdfBar(const std::vector<Command>& menu, QPoint screen_point) override;
    void post_signed_document(const platform::Path& signed_file, const platform::Path& document) override;
    void post_close() override;

    DocManager& documents() { return m_documents; }
    SignedDocuments& signed_documents() { return m_signed_documents; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    /// Logs the window's place; it changes nothing.
    void resizeEvent(QResizeEvent* event) override;

private:
    int64_t on_message(const platform::Message& message);
    void run_command(Command command);
    void run_command_line(const CommandLine& line);

    void open(const std::string& path, std::shared_ptr<SignRequest> request);
    void open_for_page(const std::string& path, JsonParam param);
    void post_open_by_hand(const std::string& path);
    void post_close_document(const QWidget* page);
    void ask_for_file();
    bool may_exit();
    void exit_reader();
    void show_active_document();
    /// The request of the document on screen; null without one.
    const JsonParam* active_request() const;

    ReaderContext& m_context;
    ui::WidgetPort m_port;
    IdleQueue m_idle;
    CommandSet m_commands;
    FrameBars m_bars;
    TabHost* m_tabs;
    RequestLedger m_ledger;
    DocManager m_documents;
    SignedDocuments m_signed_documents;
    ScreenSwitch m_screens;
    std::unique_ptr<SignScreenInput> m_screen_input;
};
