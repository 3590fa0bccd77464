#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

#include "QuillorProgressBar.h"
#include "common/app_config.h"
#include "common/log.h"
#include "ui/widget_port.h"

namespace {

/// The window tells of work going on, and none does while a question waits, such as the USB key's PIN: it would
/// stand in front of or behind the question as a box that says nothing. It hides while one shows, and the work's
/// next step shows it again.
class CQuillorProgressBarDlg final : public QDialog {
public:
    explicit CQuillorProgressBarDlg(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
        qApp->installEventFilter(this);
        setWindowTitle("请稍候");
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFixedSize(422, 150);
        m_text->setAlignment(Qt::AlignCenter);
        m_text->setFont(QFont("微软雅黑", 15));
        m_bar->setTextVisible(false);
        m_bar->setValue(0);

        auto* border = new QFrame(this);
        border->setFrameShape(QFrame::StyledPanel);
        border->resize(size());
        auto* column = new QVBoxLayout(border);
        column->setContentsMargins(20, 24, 20, 32);
        column->addWidget(m_text);
        column->addWidget(m_bar);
    }

    bool move_to(int position) {
        if (position < m_bar->value() || position > m_bar->maximum())
            return false;
        m_bar->setValue(position);
        m_text->setText("正在处理中，请稍候......");
        if (isHidden() && !QApplication::activeModalWidget())
            show();
        return true;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto* window = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show && window && window != this && window->isWindow() && window->isModal())
            hide();
        return false;
    }

private:
    QLabel* m_text = new QLabel;
    QProgressBar* m_bar = new QProgressBar;
};

/// The caller keeps the UI thread busy between two steps, so the window is painted now. Input stays queued.
void paint_now() {
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void open_log() {
    AppConfig config;
    if (QZLog::current() || !config.load())
        return;
    config.read_values();
    open_module_log("QuillorProgressBar.log", config.CachePath);
    QZ_LOG(kInfo) << "Start to log......";
}

}  // namespace

/// The dialog also goes when its parent does.
struct CQuillorProgressInterface::Window {
    ~Window() { delete dialog.data(); }

    QPointer<CQuillorProgressBarDlg> dialog;
};

CQuillorProgressInterface::CQuillorProgressInterface() : m_window(std::make_unique<Window>()) {
    open_log();
}

CQuillorProgressInterface::~CQuillorProgressInterface() {
    if (m_window->dialog)
        QZ_LOG(kInfo) << "~CQuillorProgressInterface DestroyWindow Done.";
}

int CQuillorProgressInterface::ShowProgressBar(const char*, platform::WindowHandle parent) {
    if (m_window->dialog) {
        QZ_LOG(kError) << "ShowProgressBar Error, ProgressBar Instance is Exist.";
        return -1;
    }
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return -1;
    m_window->dialog = new CQuillorProgressBarDlg(ui::widget_of(parent));
    QZ_LOG(kInfo) << "ShowProgressBar CreateWindow Done.";
    m_window->dialog->show();
    paint_now();
    return 0;
}

int CQuillorProgressInterface::SetProgressPos(int position, const char*) {
    if (!m_window->dialog) {
        QZ_LOG(kError) << "SetProgressPos Error, ProgressBar Instance is NOT Exist.";
        return -1;
    }
    if (!m_window->dialog->move_to(position)) {
        QZ_LOG(kError) << "setProgressPos is NOT right position.";
        return -1;
    }
    paint_now();
    return 0;
}

int CQuillorProgressInterface::DestoryProgressBar() {
    if (m_window->dialog) {
        delete m_window->dialog.data();
        QZ_LOG(kInfo) << "QuillorProgressBar DestoryProgressBar DestroyWindow Done.";
    }
    return 0;
}
