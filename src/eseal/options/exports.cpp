/*
 * The library's C entry points: they copy stored options into the caller's variables, and run
 * modal dialogs whose end they turn into a code or a value. The dialog functions first make sure
 * that a Qt application exists, and give their "not shown" result without one. Texts cross this
 * border as GBK and are converted here.
 */
#include <algorithm>
#include <cstring>

#include "StampCore.h"
#include "option_store.h"
#include "options_dialogs.h"
#include "platform/text.h"
#include "small_dialogs.h"
#include "ui/guest_application.h"
#include "ui/widget_port.h"

using namespace eseal;

namespace {

struct Wanted {
    const char* name;
    int* value;
};

// `buffer` needs room for one byte more than `text`, for the terminating zero.
void hand_out(std::string_view text, char* buffer) {
    *std::ranges::copy(text, buffer).out = '\0';
}

int read_options(std::initializer_list<Wanted> flags, char* url) {
    if (!option_store::exists())
        return 0;
    for (const Wanted& wanted : flags) {
        // The caller's value is its own default, so it must be set before the call. Null variables
        // are skipped, which lets ReadOptions share this code.
        if (wanted.value)
            *wanted.value = option_store::flag(wanted.name).value_or(*wanted.value);
    }
    const auto address = option_store::address();
    // The address has at most 199 GBK bytes, as option_store::address drops longer ones, so it
    // fills kUrlSize with its zero at the most.
    if (url)
        hand_out(platform::to_gbk(address.value_or("")), url);
    return address ? 1 : 0;
}

int end_code(QDialog&& dialog) {
    return run_dialog(dialog) ? stamp_core::kOk : stamp_core::kCancel;
}

template <typename Dialog>
int run_options() {
    // The dialog is constructed only in the chosen branch, because a widget cannot be made before
    // the application. The temporary lives until end_code has returned.
    return ui::ensure_application() ? end_code(Dialog()) : stamp_core::kNotShown;
}

template <typename Dialog>
int run_about(uint64_t parent) {
    if (!ui::ensure_application())
        return stamp_core::kNotShown;
    QWidget* given = ui::widget_of(platform::WindowHandle{parent});
    return end_code(Dialog(given ? given : active_window()));
}

int complain_of_old_caller() {
    show_box({BoxIcon::kError,
              "您现在使用的stampcore.dll库与主程序版本不对应!\r\n"
              "请删除windows\\system32\\stampcor.dll，然后重新安装!"});
    return 0;
}

}  // namespace

int ReadOptions(int* bSignPicInfo, int* bSignFontColor, int* bSignFontSize, int* bUseWSURLDefault, char* url) {
    return ReadOptionsAdv(bSignPicInfo, bSignFontColor, bSignFontSize, bUseWSURLDefault, nullptr, nullptr, nullptr,
                          url);
}

int ReadOptionsAdv(int* bSignPicInfo, int* bSignFontColor, int* bSignFontSize, int* bUseWSURLDefault,
                   int* bSignSupportMemo, int* bSignSupportSelect, int* bSignSupportCell, char* url) {
    using namespace option_store;
    return read_options({{kSignPicInfo, bSignPicInfo},
                         {kSignFontColor, bSignFontColor},
                         {kSignFontSize, bSignFontSize},
                         {kUseWSURLDefault, bUseWSURLDefault},
                         {kSignSupportMemo, bSignSupportMemo},
                         {kSignSupportSelect, bSignSupportSelect},
                         {kSignSupportCell, bSignSupportCell}},
                        url);
}

int DoOptions() {
    return run_options<CDOptions>();
}

int DoOptionsSign() {
    return run_options<CDOptionsSign>();
}

int DoOptionsWS() {
    return run_options<CDOptionsWS>();
}

int DoOptionsSignAdv() {
    return run_options<CDOptionsSignAdv>();
}

int DoOptionsAdv() {
    return run_options<CDOptionsAdv>();
}

void DoGetPass(char* buffer, int max_length) {
    // A negative length must stop here: the cast to size_t below would turn it into a huge limit.
    if (!buffer || max_length < 0)
        return;
    // Emptied first, so that each later way out without a password leaves an empty text.
    hand_out("", buffer);
    if (!ui::ensure_application())
        return;
    CDInputPass dialog;
    if (!run_dialog(dialog))
        return;
    std::string password = platform::to_gbk(dialog.password().toStdString());
    // The limit counts GBK bytes, not characters: with a `max_length` of 8, four Chinese
    // characters fit and five give an empty text.
    if (password.size() <= static_cast<size_t>(max_length))
        hand_out(password, buffer);
    wipe(password.data(), password.size());
}

int DoKeyTypeSelect(const char (*names)[stamp_core::kMediumNameSize], const int* values, int count) {
    if (!ui::ensure_application())
        return -1;
    CDKeyTypeSelect dialog;
    for (int i = 0; names && values && i < count; ++i) {
        // A name that fills all 128 bytes may lack its zero, so the search for it is bounded.
        const std::string_view name(names[i], strnlen(names[i], stamp_core::kMediumNameSize));
        dialog.add_medium(QString::fromStdString(platform::from_gbk(name)), values[i]);
    }
    // -1 also stands for a cancelled dialog, so a medium with that value could not be told from no
    // choice.
    return run_dialog(dialog) ? dialog.chosen_value() : -1;
}

int DoAboutWord(uint64_t parent) {
    return run_about<CDAboutTextSealer>(parent);
}

int DoAboutExcel(uint64_t parent) {
    return run_about<CDAboutGridSealer>(parent);
}

int Loadp7b() {
    return complain_of_old_caller();
}

int DoConfig() {
    return complain_of_old_caller();
}
