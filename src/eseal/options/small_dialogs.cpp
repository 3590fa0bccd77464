#include "small_dialogs.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include "common/version.h"
#include "eseal/dialog_parts.h"
#include "eseal/seal_icons.h"
#include "eseal/settings.h"

namespace eseal {
namespace {

constexpr size_t kMinPasswordSize = 4;
constexpr size_t kMaxPasswordSize = 40;

constexpr QSize kAboutSize(416, 236);
constexpr QRect kLinkArea(114, 150, 134, 12);

std::optional<Box> fault_in_password(const QString& password) {
    const size_t size = gbk_size(password);
    if (size == 0)
        return Box{BoxIcon::kInformation, "请输入密码!"};
    if (size > kMaxPasswordSize)
        return Box{BoxIcon::kError, "密码超长!"};
    if (size < kMinPasswordSize)
        return Box{BoxIcon::kError, "密码长度应大于4位!"};
    return std::nullopt;
}

}  // namespace

CDInputPass::CDInputPass() : QDialog(active_window(), Qt::WindowStaysOnTopHint), m_password(new QLineEdit) {
    setWindowTitle("输入密码");
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setMinimumWidth(240);
    auto* icon = new QLabel;
    icon->setPixmap(key_holder_icon().pixmap(48));

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    grid->addWidget(icon, 0, 0, 2, 1);
    grid->addWidget(plain_label("请输入证书密码"), 0, 1);
    grid->addWidget(m_password, 1, 1);
    add_buttons(*this, *layout, "确认(&O)", "放弃(&C)");
}

QString CDInputPass::password() const {
    return m_password->text();
}

void CDInputPass::accept() {
    const std::optional<Box> fault = fault_in_password(password());
    if (!fault)
        return QDialog::accept();
    show_box(*fault);
    m_password->setFocus();
}

CDKeyTypeSelect::CDKeyTypeSelect() : QDialog(active_window()), m_media(new QComboBox) {
    setWindowTitle("证书介质选择");
    m_media->setMinimumWidth(280);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(plain_label("请选择证书介质"));
    layout->addWidget(m_media);
    add_buttons(*this, *layout, "确认", "取消");
    m_media->setFocus();
}

void CDKeyTypeSelect::add_medium(const QString& name, int value) {
    m_media->addItem(name, value);
}

int CDKeyTypeSelect::chosen_value() const {
    return m_media->currentData().toInt();
}

void CDKeyTypeSelect::accept() {
    if (m_media->currentIndex() >= 0)
        return QDialog::accept();
    show_box({BoxIcon::kWarning, "请选择证书介质!", "StampCore2"});
    m_media->setFocus();
}

AboutDialog::AboutDialog(QString edition, QColor colour, QWidget* parent)
    : QDialog(parent),
      m_edition(std::move(edition)),
      m_colour(colour),
      m_link(QString::fromStdString(Settings::load().about_url)) {
    setWindowTitle("关于");
    setFixedSize(kAboutSize);
    setMouseTracking(true);
}

void AboutDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.fillRect(0, height() - 44, width(), 44, m_colour);
    icon_of(MenuIcon::kSeal).paint(&painter, 28, 44, 68, 68);

    const auto write = [&](const QString& text, int baseline, int pixel_size, QColor colour, bool underlined = false) {
        QFont face = font();
        face.setPixelSize(pixel_size);
        face.setUnderline(underlined);
        painter.setFont(face);
        painter.setPen(colour);
        painter.drawText(kLinkArea.left(), baseline, text);
    };
    write(kSealCaption, 74, 30, Qt::black);
    write(m_edition, 106, 18, m_colour);
    write("版本 " + QString::fromUtf8(get_file_version_text()), 134, 13, Qt::darkGray);
    if (m_link.isValid())
        write("访问产品网站", kLinkArea.bottom(), kLinkArea.height(), m_colour, true);
}

bool AboutDialog::is_on_link(QPoint point) const {
    return m_link.isValid() && kLinkArea.contains(point);
}

void AboutDialog::mouseMoveEvent(QMouseEvent* event) {
    setCursor(is_on_link(event->pos()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void AboutDialog::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && is_on_link(event->pos()))
        QDesktopServices::openUrl(m_link);
}

}  // namespace eseal
