/*
 * Implements the two windows that inform without asking: a progress bar with a line of text, and a
 * tip at the mouse pointer. Both are filled and shown by calls from outside and run no event loop
 * of their own. A tip's markup is first rewritten for Qt, then measured, placed and shown, and a
 * timer hides it again.
 */
#include "notices.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QProgressBar>
#include <QScreen>
#include <QToolTip>
#include <QVBoxLayout>

#include "eseal/dialog_parts.h"
#include "eseal/seal_icons.h"

namespace eseal {
namespace {

constexpr std::chrono::seconds kTipLifetime{13};
constexpr QPoint kTipOffset(12, 18);

QString image_tag(const QIcon& icon) {
    QBuffer png;
    // The picture is drawn at 128 pixels and shown at 32, which leaves detail for displays with a
    // high scale factor.
    icon.pixmap(128).save(&png, "PNG");
    return "<img width=32 height=32 src='data:image/png;base64," + png.data().toBase64() + "'>&nbsp;";
}

/// The tips are written in a dialect of HTML with numbered icons; this is the same in Qt's.
QString rich_text(QString markup) {
    // A break at the very end would leave an empty line at the bottom of the tip.
    if (markup.endsWith("<br>"))
        markup.chop(4);
    // These replacements match literal text, so markup with other spacing or another order of
    // attributes passes through unchanged.
    return markup.replace("<icon idres=142>", image_tag(icon_of(MenuIcon::kSeal)))
        .replace("<icon idres=139>", image_tag(warning_icon()))
        .replace("<table align=left ", "<table ")
        .replace(" size=10pt style=b>", " style='font-size:10pt;font-weight:bold'>");
}

}  // namespace

CFrProgressDlg::CFrProgressDlg()
    : QDialog(nullptr, Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      m_text(plain_label({})),
      m_bar(new QProgressBar) {
    setObjectName(kProgressWindowName);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Otherwise closing this window as the last one could end the host's application.
    setAttribute(Qt::WA_QuitOnClose, false);
    m_bar->setRange(0, 100);
    m_bar->setTextVisible(false);
    m_bar->setMinimumWidth(320);

    auto* border = new QFrame;
    border->setFrameShape(QFrame::Box);
    auto* inside = new QVBoxLayout(border);
    inside->setContentsMargins(22, 14, 22, 16);
    inside->addWidget(m_text);
    inside->addWidget(m_bar);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins({});
    layout->addWidget(border);
}

void CFrProgressDlg::set_progress(int position, const QString& text) {
    m_text->setText(text);
    // QProgressBar ignores a value outside 0 to 100: the text changes, the bar stays where it was.
    m_bar->setValue(position);
}

SealTip::SealTip() : QLabel(nullptr, Qt::ToolTip) {
    setPalette(QToolTip::palette());
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);
    setFrameShape(QFrame::Box);
    setMargin(6);
    setTextFormat(Qt::RichText);
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, &QWidget::hide);
}

void SealTip::show_markup(const QString& markup) {
    setText(rich_text(markup));
    // The size must be settled before placing, which needs the tip's width and height.
    adjustSize();
    QPoint place = QCursor::pos() + kTipOffset;
    if (const QScreen* screen = QGuiApplication::screenAt(QCursor::pos())) {
        const QRect room = screen->availableGeometry();
        // Keeps the tip on the screen: with a right edge at 1919, a tip 300 wide and the pointer
        // at 1800, x is the lesser of 1812 and 1619.
        place = {std::min(place.x(), room.right() - width()), std::min(place.y(), room.bottom() - height())};
    }
    move(place);
    show();
    // Starting a running timer sets it back, so a new text gets its full time.
    m_timeout.start(kTipLifetime);
}

}  // namespace eseal
