/*
 * Implements the dialogs that ask for a user and PIN, for a seal's display size and for a note.
 * They share one pattern: the constructor builds the fields and ends the layout with
 * add_buttons(), OK calls the overridden accept(), and that either explains what is wrong and
 * leaves the dialog open or closes it through QDialog::accept(). The caller then reads the answer
 * from the dialog, so the accessors can rely on what accept() has checked.
 */
#include "question_dialogs.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

#include "eseal/dialog_parts.h"

namespace eseal {
namespace {

constexpr int kMinPercent = 10;
constexpr int kMaxPercent = 300;
/// Sizes are stored in 16 bits.
constexpr int kMaxNumber = INT16_MAX;

constexpr size_t kMaxNoteSize = 4000;
// Ten breaks make eleven lines.
constexpr int kMaxNoteLineBreaks = 10;

/// Any number can be typed, so that OK can say what is wrong with it; the arrows keep to the sensible ones.
class NumberBox final : public QSpinBox {
public:
    // The upper bound is raised to the lower one where needed, because std::clamp requires them in
    // order. A natural width of 0 gives 1 and 0, which become 1 and 1.
    NumberBox(const char* name, int lowest, int highest) : m_lowest(lowest), m_highest(std::max(lowest, highest)) {
        setObjectName(name);
        setRange(0, kMaxNumber);
        setMinimumWidth(90);
    }

    // A typed number outside the bounds returns to them on the next step: in the percent box, 5
    // and one step up give 10.
    void stepBy(int steps) override { setValue(std::clamp(value() + steps, m_lowest, m_highest)); }

private:
    int m_lowest;
    int m_highest;
};

int scaled(int value, int times, int divided_by) {
    // The product is formed in 64 bits so that it cannot overflow, a divisor below 1 counts as 1,
    // and the result is cut off at the 16-bit limit. Fractions are dropped: a width of 33 for a
    // natural 200 is 33 * 100 / 200 = 16 percent.
    return static_cast<int>(std::min<int64_t>(int64_t{value} * times / std::max(divided_by, 1), kMaxNumber));
}

// Gives the message for the first rule that the note breaks, or null when it breaks none. It
// expects the text as note() returns it: line breaks are counted as CR LF, and each adds two bytes
// to the size.
const char* fault_in_note(const QString& note) {
    if (gbk_size(note) > kMaxNoteSize)
        return "批示信息超长!";
    if (note.count("\r\n") > kMaxNoteLineBreaks)
        return "批示信息行数过多!";
    if (note.contains('<') || note.contains('>') || note.contains('/'))
        return "批示信息中包含无效字符，如\"< / >\" !";
    return nullptr;
}

}  // namespace

CSelectUser::CSelectUser(std::vector<KeyUser> users, const std::string& chosen, QWidget* parent)
    : QDialog(parent), m_users(std::move(users)), m_user(new QComboBox), m_pin(new QLineEdit) {
    setWindowTitle("请输入当前用户证书密码");
    // The entries are added in the order of m_users, so an index in the box is also an index in
    // the vector; credentials() depends on that.
    for (const KeyUser& user : m_users) {
        m_user->addItem(QString::fromStdString(user.name));
        // Containers are compared and not names. If none matches, the first user stays selected.
        if (user.container == chosen)
            m_user->setCurrentIndex(m_user->count() - 1);
    }
    m_pin->setEchoMode(QLineEdit::Password);
    m_pin->setMinimumWidth(260);

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    form->addRow("用户名", m_user);
    form->addRow("密码", m_pin);
    add_buttons(*this, *layout, "确定", "退出");
    if (!m_users.empty())
        m_pin->setFocus();
}

Credentials CSelectUser::credentials() const {
    std::string typed = m_pin->text().toStdString();
    // at() needs a valid index, which accept() ensures by refusing to close while no user is
    // selected.
    Credentials result{m_users.at(static_cast<size_t>(m_user->currentIndex())).container, SecretBytes(ByteView(typed))};
    // Wiping must come after the result has been built from these bytes.
    wipe(typed.data(), typed.size());
    return result;
}

void CSelectUser::accept() {
    if (m_user->currentIndex() < 0)
        show_box({BoxIcon::kNone, "请插入key"});
    else
        QDialog::accept();
}

CDSetDisSize::CDSetDisSize(DisplaySize current, PixelSize natural, QWidget* parent)
    : QDialog(parent),
      m_percent(new NumberBox("percent", kMinPercent, kMaxPercent)),
      m_width(new NumberBox("width", natural.width / 10 + 1, natural.width * 3)),
      m_height(new NumberBox("height", natural.height / 10 + 1, natural.height * 3)) {
    setWindowTitle("设置印章显示比例/大小");
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    const std::pair<const char*, QSpinBox*> rows[] = {
        {"按比例设置大小", m_percent}, {"按宽度设置大小", m_width}, {"按高度设置大小", m_height}};
    for (int row = 0; const auto& [label, box] : rows) {
        grid->addWidget(plain_label(label), row, 0);
        grid->addWidget(box, row++, 1);
    }
    grid->addWidget(plain_label("%"), 0, 2);
    auto* reset = new QPushButton("重置(&R)");
    // Enter would otherwise press this button when it has the focus; now it goes to OK.
    reset->setAutoDefault(false);
    add_buttons(*this, *layout, "确认(&O)", "取消(&C)").row->insertWidget(0, reset);
    // Filled in before the signals are connected, so the stored size is shown as it is and not
    // computed anew.
    show_size(current, nullptr);

    connect(reset, &QPushButton::clicked, this, [this, natural] {
        show_size({100, natural.width, natural.height}, nullptr);
    });
    connect(m_percent, &QSpinBox::valueChanged, this, [this, natural](int percent) {
        show_size({percent, scaled(percent, natural.width, 100), scaled(percent, natural.height, 100)}, m_percent);
    });
    // For a natural size of 200 by 80, typing a width of 150 gives 75 percent and a height of 150
    // * 80 / 200 = 60.
    connect(m_width, &QSpinBox::valueChanged, this, [this, natural](int width) {
        show_size({scaled(width, 100, natural.width), width, scaled(width, natural.height, natural.width)}, m_width);
    });
    connect(m_height, &QSpinBox::valueChanged, this, [this, natural](int height) {
        show_size({scaled(height, 100, natural.height), scaled(height, natural.width, natural.height), height},
                  m_height);
    });
}

// Keeps the size that display_size() will return and brings the boxes into line with it. The box
// being typed in already holds its number and is left alone, so the user's cursor and text are not
// disturbed.
void CDSetDisSize::show_size(DisplaySize size, const QSpinBox* being_typed_in) {
    m_size = size;
    for (const auto& [box, value] :
         {std::pair(m_percent, size.percent), std::pair(m_width, size.width), std::pair(m_height, size.height)}) {
        // Without this, setting one box would set off its own handler, and the rounding would come
        // back: a width of 33 gives 16 percent, which would turn the width into 32.
        const QSignalBlocker no_echo(box);
        if (box != being_typed_in)
            box->setValue(value);
    }
}

void CDSetDisSize::accept() {
    // Checking the percentage is enough for all three boxes, since it is derived from whichever
    // was changed last.
    if (m_size.percent < kMinPercent || m_size.percent > kMaxPercent)
        show_box({BoxIcon::kError, "印章显示比例必须在10%-300%之间!"});
    else
        QDialog::accept();
}

CDNoteSimple::CDNoteSimple(const std::string& note, QWidget* parent) : QDialog(parent), m_text(new QPlainTextEdit) {
    setWindowTitle("设置签章批注信息");
    m_text->setPlainText(QString::fromStdString(note));
    // Tab moves on to the buttons, so no tab can be typed into the note.
    m_text->setTabChangesFocus(true);
    m_text->setMinimumWidth(380);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(plain_label("添加签章批注信息"));
    layout->addWidget(m_text);
    add_buttons(*this, *layout, "确认", "取消");
}

QString CDNoteSimple::note() const {
    // The editor gives plain line feeds; the check in accept() and the caller both get the
    // converted text.
    return m_text->toPlainText().replace("\n", "\r\n");
}

void CDNoteSimple::accept() {
    if (const char* fault = fault_in_note(note()))
        show_box({BoxIcon::kError, fault});
    else
        QDialog::accept();
}

}  // namespace eseal
