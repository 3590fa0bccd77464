/*
 * Shows a frameless, fixed-size about box with a title, a version and a build date over a painted
 * background. The setters only keep the caller's pointers; `show_dialog` turns them into views,
 * builds the dialog on the stack and runs it until it closes. The GBK values become Unicode when
 * their labels are made.
 */
#include <QApplication>
#include <QDialog>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>

#include "MHQAbout.h"
#include "mhqadaptor/rich_static.h"
#include "platform/text.h"
#include "ui/widget_port.h"

namespace {

constexpr QSize kBoxSize(519, 319);
constexpr int kLabelLeft = 56;
constexpr int kValueLeft = 162;
constexpr int kLineHeight = 34;

class MHQAboutDlg final : public QDialog {
public:
    MHQAboutDlg(std::string_view update_version, std::string_view build_date, QWidget* parent)
        : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
        setWindowTitle("关于");
        setFixedSize(kBoxSize);
        add_text("墨痕签", {kLabelLeft, 52}, 40);
        add_line("版本", update_version, 138);
        add_line("构建日期", build_date, 184);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QIcon(":/about/background.svg").paint(&painter, rect());
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        // Accepting ends `exec` with Accepted, which `show_dialog` reports as 0. Escape rejects
        // the dialog and gives 1.
        if (event->button() == Qt::LeftButton)
            accept();
    }

private:
    void add_line(const char* label, std::string_view gbk, int top) {
        add_text(label, {kLabelLeft, top}, 20);
        add_text(QString::fromStdString(platform::from_gbk(gbk)), {kValueLeft, top}, 24);
    }

    /// Centred in a line of its own height.
    void add_text(const QString& text, QPoint corner, int pixels) {
        // The dialog is the label's parent and deletes it.
        auto* label = new CRichStatic(this);
        QFont font = label->font();
        font.setPixelSize(pixels);
        label->setFont(font);
        label->set_text_colour(Qt::white);
        label->setText(text);
        label->resize(label->sizeHint());
        // A label 24 pixels high moves down (34 - 24) / 2 = 5; one higher than the line stays at
        // its corner.
        label->move(corner + QPoint(0, std::max(0, kLineHeight - label->height()) / 2));
    }
};

}  // namespace

void MHQAboutWindow::set_build_date(const char* text, int) {
    m_build_date = text;
}

void MHQAboutWindow::set_version(const char*, int) {}

void MHQAboutWindow::set_update_version(const char* text, int length) {
    m_update_version = text;
    m_update_version_length = length;
}

int MHQAboutWindow::show_dialog(platform::WindowHandle parent) const {
    // Widgets need a QApplication. Without an application object, or with only a QCoreApplication,
    // nothing is shown.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return 1;
    std::string_view version;
    // The version ends at its terminator or at the given length, whichever comes first, so it need
    // not be terminated.
    if (m_update_version && m_update_version_length > 0)
        version = {m_update_version, strnlen(m_update_version, m_update_version_length)};
    MHQAboutDlg dialog(version, m_build_date ? m_build_date : "", ui::widget_of(parent));
    return dialog.exec() == QDialog::Accepted ? 0 : 1;
}
