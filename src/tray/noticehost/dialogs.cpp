#include "dialogs.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

constexpr int kBorderWidth = 2;
const QColor kBorder(0, 0, 255);

QFont dialog_font() {
    QFont font(QStringLiteral("SimSun"));
    font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(12);
    return font;
}

/// Dialog units of the dialog's font: a quarter of a character's width, an eighth of its height.
QSize dialog_units(const QWidget* dialog, int x, int y) {
    const QFontMetrics metrics(dialog->font());
    return {x * metrics.averageCharWidth() / 4, y * metrics.height() / 8};
}

QLabel* plain_text(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false);
    return label;
}

QPixmap exclamation(const QColor& colour) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour.darker(130), 1.5));
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(2, 2, 28, 28));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(14, 7, 4, 13), 2, 2);
    painter.drawEllipse(QRectF(13.5, 22, 5, 5));
    return pixmap;
}

/// Two people and a key, beside the prompt's edit.
QPixmap people_with_key() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (const auto& [x, colour] : {std::pair{3.0, QColor(0x4a, 0x7d, 0xc4)}, {13.0, QColor(0x2f, 0x5a, 0x96)}}) {
        painter.setBrush(colour);
        painter.drawEllipse(QRectF(x + 3, 4, 8, 8));
        painter.drawRoundedRect(QRectF(x, 13, 14, 12), 5, 5);
    }
    painter.setPen(QPen(QColor(0x8a, 0x5a, 0x00), 1.5));
    painter.setBrush(QColor(0xf2, 0xb7, 0x1f));
    painter.drawEllipse(QRectF(19, 18, 9, 9));
    painter.drawLine(QPointF(27, 22.5), QPointF(31, 22.5));
    painter.drawLine(QPointF(30, 22.5), QPointF(30, 26));
    return pixmap;
}

QHBoxLayout* buttons(QDialog* dialog, bool with_cancel) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* ok = new QPushButton(QStringLiteral("确定"), dialog);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog] { dialog->done(CConfirmMsg::kOk); });
    row->addWidget(ok);
    if (with_cancel) {
        auto* cancel = new QPushButton(QStringLiteral("取消"), dialog);
        QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->done(CConfirmMsg::kCancel); });
        row->addWidget(cancel);
    }
    row->addStretch();
    return row;
}

void prepare(QWidget* dialog, Qt::WindowFlags flags, int width, int height) {
    dialog->setWindowFlags(flags | Qt::WindowStaysOnTopHint);
    dialog->setFont(dialog_font());
    dialog->setMinimumSize(dialog_units(dialog, width, height));
}

void draw_border(QWidget* window) {
    QPainter painter(window);
    painter.setPen(QPen(kBorder, kBorderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(1, 1, window->width() - 1, window->height() - 1));
}

/// Where the pointer holds a window that is moved by dragging its body, as a caption bar would move it.
QPoint grip_of(const QWidget* window, const QMouseEvent* press) {
    return press->globalPosition().toPoint() - window->frameGeometry().topLeft();
}

void drag(QWidget* window, const QMouseEvent* move, QPoint grip) {
    if (move->buttons() & Qt::LeftButton)
        window->move(move->globalPosition().toPoint() - grip);
}

}  // namespace

void centre(QWidget* window) {
    window->adjustSize();
    const QWidget* owner = window->parentWidget();
    QRect area;
    if (owner && owner->isVisible())
        area = owner->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::screenAt(QCursor::pos()) ?: QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
}

CAlertMsg::CAlertMsg(const QString& caption, const QString& text, int32_t type) {
    prepare(this, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint, 155, 70);
    setWindowTitle(caption);
    auto* body = new QHBoxLayout;
    if (type == 1 || type == 2) {
        auto* icon = new QLabel(this);
        icon->setPixmap(exclamation(type == 1 ? QColor(0x1e, 0x6f, 0xd9) : QColor(0xf2, 0xb7, 0x1f)));
        icon->setObjectName(type == 1 ? QStringLiteral("blue") : QStringLiteral("yellow"));
        body->addWidget(icon, 0, Qt::AlignTop);
    }
    body->addWidget(plain_text(this, text), 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons(this, false));
}

CConfirmMsg::CConfirmMsg(const QString& caption, const QString& text) {
    prepare(this, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint, 155, 75);
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(plain_text(this, text), 1);
    layout->addLayout(buttons(this, true));
}

CPromptMsg::CPromptMsg(const QString& caption, const QString& text) {
    prepare(this, Qt::Dialog | Qt::FramelessWindowHint, 166, 71);
    setWindowTitle(caption);
    m_edit = new QLineEdit(this);
    m_edit->setEchoMode(QLineEdit::Password);
    auto* icon = new QLabel(this);
    icon->setPixmap(people_with_key());
    auto* entry = new QHBoxLayout;
    entry->addWidget(icon);
    entry->addWidget(m_edit, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->addWidget(plain_text(this, text));
    layout->addLayout(entry);
    layout->addLayout(buttons(this, true));
    QObject::connect(this, &QDialog::finished, this, [this](int result) {
        if (result == CConfirmMsg::kOk)
            m_entered = m_edit->text();
    });
    m_edit->setFocus();
}

void CPromptMsg::paintEvent(QPaintEvent*) {
    draw_border(this);
}

void CPromptMsg::mousePressEvent(QMouseEvent* event) {
    m_grip = grip_of(this, event);
}

void CPromptMsg::mouseMoveEvent(QMouseEvent* event) {
    drag(this, event, m_grip);
}

/// A ring of dots, the brightest of which goes round.
class BusySign final : public QWidget {
public:
    static constexpr int kDots = 8;

    explicit BusySign(QWidget* parent) : QWidget(parent) {
        setFixedSize(32, 32);
        m_timer.setInterval(100);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            m_step = (m_step + 1) % kDots;
            update();
        });
        m_timer.start();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(16, 16);
        painter.setPen(Qt::NoPen);
        for (int i = 0; i < kDots; ++i) {
            const int age = (m_step - i + kDots) % kDots;
            painter.setBrush(QColor(0x1e, 0x6f, 0xd9, 255 - age * 28));
            painter.drawEllipse(QPointF(0, -11), 3.2, 3.2);
            painter.rotate(360.0 / kDots);
        }
    }

private:
    QTimer m_timer;
    int m_step = 0;
};

CNoModalDlgMsg::CNoModalDlgMsg() {
    prepare(this, Qt::Tool | Qt::FramelessWindowHint, 141, 53);
    setWindowTitle(QStringLiteral("NoticeHost"));
    m_sign = new BusySign(this);
    m_text = plain_text(this, {});
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->addWidget(m_sign);
    layout->addWidget(m_text, 1);
}

void CNoModalDlgMsg::set_text(const QString& text) {
    m_text->setText(text);
    adjustSize();
}

void CNoModalDlgMsg::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), palette().window());
    draw_border(this);
}

void CNoModalDlgMsg::mousePressEvent(QMouseEvent* event) {
    m_grip = grip_of(this, event);
}

void CNoModalDlgMsg::mouseMoveEvent(QMouseEvent* event) {
    drag(this, event, m_grip);
}

void CNoModalDlgMsg::keyPressEvent(QKeyEvent* event) {
    event->ignore();
}

void CNoModalDlgMsg::closeEvent(QCloseEvent* event) {
    event->ignore();
}
