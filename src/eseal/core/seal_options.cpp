/*
 * Reads the seal options through functions looked up by name in the StampCore library at run time.
 * Both callers share one template, which reports a missing library or function in a box and
 * returns -1, leaving the options as they were.
 */
#include "eseal/seal_options.h"

#include <array>

#include "StampCore.h"
#include "platform/library.h"
#include "platform/text.h"

namespace eseal {
namespace {

template <typename Reader, typename... Flags>
int read_through(SealUi& ui, const char* name, std::string& url, Flags*... flags) {
    const auto library = platform::Library::named(stamp_core::kLibraryName);
    // A library that did not load also ends up here without a function, so one test covers both
    // cases and the message tells them apart.
    Reader* read = library.function<Reader>(name);
    if (!read) {
        const char* text = library ? "StampCore2.dll版本错误，请重新安装!" : "StampCore2.dll文件丢失，请重新安装!";
        ui.show_box({BoxIcon::kNone, text, kLibraryErrorCaption, BoxButtons::kOkCancel});
        return -1;
    }
    // Zeroed so that the address reads as empty if the function writes nothing. It is converted
    // from GBK whatever the result was.
    std::array<char, stamp_core::kUrlSize> buffer{};
    const int result = read(flags..., buffer.data());
    url = platform::from_gbk(buffer.data());
    return result;
}

}  // namespace

int CallReadOptions(SealUi& ui, SealOptions& options) {
    return read_through<decltype(ReadOptions)>(ui, "ReadOptions", options.sWSURL, &options.bSignPicInfo,
                                               &options.bSignFontColor, &options.bSignFontSize,
                                               &options.bUseWSURLDefault);
}

int CallReadOptionsAdv(SealUi& ui, SealOptions& options) {
    // The flags go to the library by position, so their order must match the declaration of
    // ReadOptionsAdv.
    return read_through<decltype(ReadOptionsAdv)>(
        ui, "ReadOptionsAdv", options.sWSURL, &options.bSignPicInfo, &options.bSignFontColor, &options.bSignFontSize,
        &options.bUseWSURLDefault, &options.bSignSupportMemo, &options.bSignSupportSelect, &options.bSignSupportCell);
}

}  // namespace eseal
