#pragma once

#include <optional>
#include <string>
#include <vector>

#include "certlib/zrq_util.h"
#include "platform/file.h"

namespace eseal {

constexpr char kSealCaption[] = "VEMO电子签章";
/// Of the boxes about a missing or mismatched library.
constexpr char kLibraryErrorCaption[] = "错误";

enum class BoxIcon { kNone, kInformation, kQuestion, kWarning, kError };
enum class BoxButtons { kOk, kOkCancel, kYesNo };

/// A modal message. Its text is plain, whatever it looks like.
struct Box {
    BoxIcon icon = BoxIcon::kNone;
    std::string text;
    std::string caption = kSealCaption;
    BoxButtons buttons = BoxButtons::kOk;

    bool operator==(const Box&) const = default;
};

using ::KeyUser;

struct Credentials {
    std::string container;
    SecretBytes pin;
};

struct PixelSize {
    int width = 0;
    int height = 0;

    bool operator==(const PixelSize&) const = default;
};

/// How large a seal is shown: in pixels, and as a percentage of its picture's natural size.
struct DisplaySize {
    int percent = 100;
    int width = 0;
    int height = 0;

    bool operator==(const DisplaySize&) const = default;
};

enum class MenuIcon { kNone, kSeal, kVerify, kCertificate, kTime, kRemove, kPosition, kSize, kProtection, kAbout };

/// A line of a seal's context menu. `MenuItem{}` is a separator.
struct MenuItem {
    int command = 0;
    std::string text;
    bool enabled = true;
    MenuIcon icon = MenuIcon::kNone;
};

/// Everything that the seal engine and the controls show to a person. Texts are UTF-8. All but the progress window and
/// the tip are modal; a question that is cancelled, or that nobody can be asked, gives nothing or false.
/// QtSealUi does it with windows; tests answer from a script.
class SealUi {
public:
    virtual ~SealUi() = default;

    /// True for OK and Yes.
    virtual bool show_box(const Box& box) = 0;

    /// The user and PIN dialog. It starts on the user of the container `chosen`, or else on the first.
    virtual std::optional<Credentials> select_user(const std::vector<KeyUser>& users, const std::string& chosen) = 0;

    /// The percentage that comes back lies between 10 and 300.
    virtual std::optional<DisplaySize> ask_display_size(DisplaySize current, PixelSize natural) = 0;

    /// The note dialog. Lines end with CR LF. What comes back has at most 4000 GBK bytes and 10 line breaks, and none
    /// of "<", ">" and "/".
    virtual std::optional<std::string> ask_note(const std::string& note) = 0;

    /// A titled menu at the mouse pointer. Gives the chosen command.
    virtual std::optional<int> choose_command(const std::vector<MenuItem>& items) = 0;

    /// Opens the progress window, or updates it. The position runs from 0 to 100.
    virtual void show_progress(int position, const std::string& text) = 0;
    virtual void close_progress() = 0;

    /// A seal's tip at the mouse pointer, in the markup of CSignUtil::GetTipHtml. An empty one hides it.
    virtual void show_tip(const std::string& markup) = 0;

    /// A control's about box, with its product line such as "VEMO电子签章 V4.1".
    virtual void show_about(const std::string& product) = 0;

    /// Hands the file to the desktop's viewer for its type.
    virtual void open_file(const platform::Path& file) = 0;

    void ShowInfoBox(std::string text) { show_box({BoxIcon::kInformation, std::move(text)}); }
    void ShowWarningBox(std::string text) { show_box({BoxIcon::kWarning, std::move(text)}); }
    void ShowErrorBox(std::string text) { show_box({BoxIcon::kError, std::move(text)}); }
    bool AskYesNo(std::string text) {
        return show_box({BoxIcon::kQuestion, std::move(text), kSealCaption, BoxButtons::kYesNo});
    }
};

}  // namespace eseal
