/*
 * Builds the option dialogs out of shared groups and carries their values to and from the option
 * store. The constructors at the end pick the groups; adding one reads the stored values into its
 * widgets and remembers these in members, from which accept later collects what to store.
 * add_address must run before limit_address, which works on the edit it creates. Testing an
 * address stores nothing.
 */
#include "options_dialogs.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "StampSoap.h"
#include "control_skin.h"
#include "eseal/qt_seal_ui.h"
#include "eseal/soap_library.h"
#include "option_store.h"
#include "platform/text.h"

namespace eseal {
namespace {

using namespace option_store;

constexpr char kScheme[] = "http://";
constexpr char kServicePath[] = "/services/KptrWS?wsdl";
// GBK bytes. With the 21 bytes of kServicePath this makes 171 at most, below the 200 of kUrlSize,
// so address_fits accepts it.
constexpr size_t kMaxTypedAddressSize = 150;

constexpr char kContentTitle[] = "设置默认签章内容";
constexpr char kWaysTitle[] = "设置默认签章功能";

void warn(std::string text) {
    show_box({BoxIcon::kWarning, std::move(text), "StampCore2"});
}

// What the user edits in the stem form: the part before the service path. Without a stored address
// it is the bare scheme to type after; an address of another shape cannot be split and gives an
// empty field.
QString stem_of(const std::string& address) {
    if (address.empty())
        return kScheme;
    const size_t path = address.find(kServicePath);
    return path == std::string::npos ? QString() : QString::fromStdString(address.substr(0, path));
}

/// Nothing when the client library cannot be used.
std::optional<bool> service_answers(const QString& url) {
    QtSealUi ui;
    const SoapLibrary soap(ui);
    auto* hello = soap.function<decltype(TestHello)>("TestHello");
    // The temporary UTF-16 string lives until `hello` has returned.
    return hello ? std::optional(hello(url.toStdU16String().c_str()) != stamp_soap::kFailed) : std::nullopt;
}

/// The dialog keeps its size when the widget comes and goes.
void show_only_with(QWidget* widget, const QRadioButton* choice) {
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
    // `toggled` reports only later changes, so the first state is set by hand; the choice must
    // already be checked or not by then.
    widget->setVisible(choice->isChecked());
    QObject::connect(choice, &QRadioButton::toggled, widget, &QWidget::setVisible);
}

}  // namespace

OptionsDialog::OptionsDialog() : QDialog(active_window()), m_layout(new QVBoxLayout(this)) {
    setWindowTitle("签章配置选项");
}

QGroupBox* OptionsDialog::add_choices(const QString& title, std::initializer_list<Choice> choices) {
    auto* group = new QGroupBox(title);
    group->setMinimumWidth(340);
    m_layout->addWidget(group);
    auto* column = new QVBoxLayout(group);
    for (const Choice& choice : choices) {
        auto* box = new QCheckBox(choice.label);
        column->addWidget(box);
        // A choice without a flag name is fixed: it starts ticked, is not remembered for storing,
        // and a click that clears it is undone at once. setChecked does not emit `clicked`, so
        // this does not loop. For the others a stored 0 clears the box, and only a flag that is
        // not stored takes the default.
        box->setChecked(!choice.flag || flag(choice.flag).value_or(choice.on_by_default) != 0);
        if (choice.flag)
            m_flags.emplace_back(choice.flag, box);
        else
            connect(box, &QCheckBox::clicked, box, [box] { box->setChecked(true); });
    }
    return group;
}

void OptionsDialog::add_content_choices() {
    add_choices(kContentTitle, {{"对文字内容签章"},
                                {"对图片信息签章", kSignPicInfo, true},
                                {"对文字颜色签章", kSignFontColor, true},
                                {"对文字大小签章", kSignFontSize}});
}

// The picture choice names no default here, unlike in add_content_choices, so without stored
// options the two groups need not start alike.
QGroupBox* OptionsDialog::add_advanced_content_choices() {
    return add_choices(kContentTitle, {{"对文字内容签章"},
                                       {"对文字大小签章", kSignFontSize},
                                       {"对文字颜色签章", kSignFontColor, true},
                                       {"对图片的属性信息签章", kSignPicInfo}});
}

void OptionsDialog::add_address(AddressForm form, const QString& test_label) {
    const bool stem = form == AddressForm::kStem;
    m_address_form = form;
    // Kept as it was read, because address_to_store gives it back when the whole form is left on
    // the default address.
    m_stored_address = address().value_or("");
    m_address = new QLineEdit(stem ? stem_of(m_stored_address) : QString::fromStdString(m_stored_address));
    m_address->setMinimumWidth(stem ? 240 : 340);
    m_default_address = new QRadioButton(stem ? "默认地址" : "使用印章中默认地址");
    // Both buttons get the same parent, so Qt keeps just one of them checked. That is why only the
    // default one is remembered: uses_own_address reads the other from it.
    auto* own_address = new QRadioButton(stem ? "自定义地址" : "使用下面地址");
    auto* test = new QPushButton(test_label);
    // Otherwise Enter in the address field could press this button instead of the dialog's
    // confirming one.
    test->setAutoDefault(false);
    connect(test, &QPushButton::clicked, this, [this] { test_address(); });

    auto* group = new QGroupBox("设置签章服务地址");
    m_layout->addWidget(group);
    auto* column = new QVBoxLayout(group);
    auto* choice_row = new QHBoxLayout;
    auto* address_row = new QHBoxLayout;
    // The rows join the group before they get widgets, so these have a parent when show_only_with
    // makes them visible; a widget without one would open as a window of its own.
    column->addLayout(choice_row);
    column->addLayout(address_row);
    choice_row->addWidget(m_default_address);
    choice_row->addWidget(own_address);
    choice_row->addStretch();
    address_row->addWidget(m_address);
    address_row->addWidget(test);
    (flag(kUseWSURLDefault).value_or(1) != 0 ? m_default_address : own_address)->setChecked(true);

    if (stem) {
        QLabel* path = plain_label(kServicePath);
        choice_row->insertWidget(0, plain_label("使用"));
        address_row->insertWidget(1, path);
        for (QWidget* widget : std::initializer_list<QWidget*>{m_address, path, test})
            show_only_with(widget, own_address);
    }
}

void OptionsDialog::limit_address(size_t max_bytes) {
    const auto cut = [this, max_bytes] {
        if (gbk_size(m_address->text()) <= max_bytes)
            return;
        const std::string typed = platform::to_gbk(m_address->text().toStdString());
        // setText emits textChanged and so enters `cut` again, which returns at once because the
        // text now fits. The warning follows when the field is already shortened: of 200 pasted
        // ASCII letters, 150 remain.
        m_address->setText(QString::fromStdString(platform::from_gbk(platform::cut_gbk(typed, max_bytes))));
        warn(platform::formatted("自定义地址超长，最大支持%zu个长度！", max_bytes));
    };
    connect(m_address, &QLineEdit::textChanged, this, cut);
    // The stored address was filled in before the connection was made, so it is checked once here.
    cut();
}

DialogButtons OptionsDialog::add_ok_and_cancel() {
    return add_buttons(*this, *m_layout, "确认(&O)", "取消(&C)");
}

void OptionsDialog::skin_choices() {
    // Finds the boxes that exist now, at any depth, so the groups must have been added before.
    for (QCheckBox* box : findChildren<QCheckBox*>())
        attach_skin(*box);
}

void OptionsDialog::test_address() {
    const bool stem = m_address_form == AddressForm::kStem;
    QString url = m_address->text();
    if (stem && (!url.isEmpty() || !m_tests_empty_address)) {
        if (!url.contains(kScheme))
            m_address->setText(url.prepend(kScheme));
        url += kServicePath;
    }
    const std::optional<bool> answered = service_answers(url);
    if (answered == true)
        show_box({BoxIcon::kInformation, "连接签章服务器成功!"});
    else if (answered == false && !stem)
        show_box({BoxIcon::kError, "连接签章服务器失败!"});
}

bool OptionsDialog::uses_own_address() const {
    // A dialog without the address group has no such button and counts as not using an own
    // address.
    return m_default_address && !m_default_address->isChecked();
}

std::optional<std::string> OptionsDialog::address_to_store() const {
    const bool whole = m_address_form == AddressForm::kWhole;
    // With the default address chosen, whatever was typed is dropped: the whole form gives back
    // the address it read, the stem form gives nothing.
    if (!uses_own_address())
        return m_address && whole ? std::optional(m_stored_address) : std::nullopt;
    if (m_address->text().isEmpty())
        return std::nullopt;
    // The stem gets back the path that stem_of cut off, so the store holds a complete address in
    // both forms.
    return m_address->text().toStdString() + (whole ? "" : kServicePath);
}

void OptionsDialog::accept() {
    const auto ask_again = [&](const char* why) {
        warn(why);
        m_address->setFocus();
    };
    const std::optional<std::string> new_address = address_to_store();
    // Checked before anything is stored, so a refused address leaves the stored options as they
    // were.
    if (new_address && !address_fits(*new_address))
        return ask_again("签章服务地址超长!");

    std::vector<Flag> flags;
    for (const auto& [name, box] : m_flags)
        flags.push_back({name, box->isChecked()});
    if (m_default_address)
        flags.push_back({kUseWSURLDefault, m_default_address->isChecked()});

    // The store comes first: with an own address chosen but left empty, the flags are stored and
    // the dialog stays open with the cursor in the field. It stays open after a failed store too.
    if (!store(flags, new_address))
        show_box({BoxIcon::kError, "保存签章配置失败!"});
    else if (uses_own_address() && !new_address)
        ask_again("请输入签章服务地址!");
    else
        QDialog::accept();
}

CDOptions::CDOptions() {
    add_content_choices();
    add_address(AddressForm::kWhole, "测试(&S)");
    add_ok_and_cancel();
}

CDOptionsSign::CDOptionsSign() {
    add_content_choices();
    add_ok_and_cancel();
}

CDOptionsSignAdv::CDOptionsSignAdv() {
    add_advanced_content_choices();
    add_choices(kWaysTitle, {{"支持添加批注信息", kSignSupportMemo},
                             {"支持对选中内容签章(此项不支持图片信息签章)", kSignSupportSelect},
                             {"支持对签章所在表格单元格内容签章(此项不支持图片信息签章)", kSignSupportCell}});
    const DialogButtons buttons = add_ok_and_cancel();
    skin_choices();
    // skin_choices reaches check boxes only, so the two buttons get their skin one by one.
    attach_skin(*buttons.ok);
    attach_skin(*buttons.cancel);
}

CDOptionsAdv::CDOptionsAdv() {
    // The group is hidden, not left out: its boxes stay among the remembered flags, so accept
    // writes their values along with the visible ones.
    add_advanced_content_choices()->hide();
    add_choices(kWaysTitle, {{"支持添加印章备注信息", kSignSupportMemo},
                             {"支持对选中内容签章(不支持图片信息签章)", kSignSupportSelect},
                             {"支持光标所在单元格内容签章(不支持图片信息签章)", kSignSupportCell}});
    add_address(AddressForm::kStem, "测试连接");
    m_tests_empty_address = false;
    limit_address(kMaxTypedAddressSize);
    add_ok_and_cancel();
    skin_choices();
}

CDOptionsWS::CDOptionsWS() {
    // No check boxes here: accept stores just the choice between the two addresses and, if given,
    // the address.
    add_address(AddressForm::kStem, "测试(&S)");
    add_ok_and_cancel();
}

}  // namespace eseal
