#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/folders.h"
#include "support/display.h"
#include "support/files.h"
#include "support/home.h"
#include "support/programs.h"
#include "support/wait.h"

/// The seal extension in the real word processor, driven from outside as a person would drive it. A failure throws.
namespace support {

constexpr char kOffice[] = "/usr/lib/libreoffice/program/";
constexpr char kReport[] = "打开文档验证结果：";
constexpr char kSealed[] = "完成签章（计时用）：";
/// The word processor's own notice when someone types into protected text.
constexpr char kProtectedNotice[] = "^Read-Only Content$";

/// The word processor or the spreadsheet with the seal extension, in an office profile of its own. `scripting` is the
/// service whose methods `call` reaches: the word processor's seals or the spreadsheet's.
class Writer {
public:
    explicit Writer(std::string scripting = "vemo.seal.TextSealer") : m_scripting(std::move(scripting)) {
        char folder[] = "/tmp/vemo-writer-test.XXXXXX";
        if (!mkdtemp(folder))
            throw std::runtime_error("no folder for the office profile");
        m_folder = folder;
        chmod(folder, 0755);
        const platform::Path package = m_folder / "VemoSeal.oxt";
        std::filesystem::copy_file(built_program_folder() / "VemoSeal.oxt", package);
        chmod(package.c_str(), 0644);
        // The office suite installs no extension of a user's own for root, so another user does it.
        std::vector<std::string> install = {std::string(kOffice) + "unopkg", "add", profile_option(), package};
        if (geteuid() == 0) {
            std::filesystem::create_directories(m_folder / "profile");
            run({"chown", "nobody", m_folder / "profile"});
            install.insert(install.begin(), {"runuser", "-u", "nobody", "--", "env", "-i", "PATH=/usr/bin:/bin",
                                             "HOME=" + m_folder.string()});
        }
        if (const auto installed = run(install); installed.status != 0)
            throw std::runtime_error("unopkg: " + installed.errors);
        std::filesystem::remove(m_folder / "profile" / ".lock");
    }
    ~Writer() {
        m_calls.clear();
        m_office.reset();
        std::filesystem::remove_all(m_folder);
    }

    std::string profile_option() const { return "-env:UserInstallation=file://" + (m_folder / "profile").string(); }

    /// The sample contract, or another flat document, saved in that format.
    platform::Path sample(const std::string& name, const std::string& format,
                          const platform::Path& source = source_folder() / "tests/eseal/writer/contract.fodt") const {
        const platform::Path flat = home() / (name + source.extension().string());
        std::filesystem::copy_file(source, flat, std::filesystem::copy_options::overwrite_existing);
        run({std::string(kOffice) + "soffice", profile_option(), "--headless", "--convert-to", format, "--outdir",
             home(), flat});
        return home() / (name + "." + format);
    }

    /// Opens a document and gives its window.
    std::string open_window(const platform::Path& document) {
        open(document);
        return m_window;
    }

    void open(const platform::Path& document) { start({document}); }
    /// Opens a document in an office suite that also takes calls of its component model on the named pipe.
    void open_accepting(const platform::Path& document, const std::string& pipe) {
        start({"--accept=pipe,name=" + pipe + ";urp;", document});
    }
    /// Opens the document for viewing only, as the word processor opens a file that may not be written.
    void open_read_only(const platform::Path& document) { start({"--view", document}); }
    const std::string& window() const { return m_window; }

    /// A method of the document's newest seal, as a script calls it. The call ends when the method has, so one that
    /// opens a dialog goes on in the background.
    void call(const std::string& method, bool background = false) {
        auto& call = m_calls.emplace_back(std::vector<std::string>{std::string(kOffice) + "soffice", profile_option(),
                                                                   "service:" + m_scripting + "?" + method});
        if (!background)
            call.wait();
    }

    /// Waits until every call that went on in the background has ended.
    void finish_calls() {
        for (Child& call : m_calls)
            call.wait();
    }

    void press(const std::string& key) const { display.press(m_window, key); }

    /// Presses keys and returns once the word processor has handled them: a script's call could overtake them.
    void press_and_settle(const std::vector<std::string>& keys) const {
        for (const std::string& key : keys)
            press(key);
        press("ctrl+h");
        display.press(display.wait_for_window("^Find and Replace$"), "Escape");
        if (!wait_until([&] { return !display.find_window("^Find and Replace$"); }))
            throw std::runtime_error("the search dialog stays open");
    }

    /// Saves the open document in its own format and returns once the file has changed.
    void save(const platform::Path& document) const {
        const auto before = std::filesystem::last_write_time(document);
        press("ctrl+s");
        // The word processor asks whether to keep a format other than its own; its first answer does.
        bool answered = false;
        const bool saved = wait_until([&] {
            if (const auto question = answered ? std::nullopt : display.find_window("^LibreOffice 7|[Ff]ormat")) {
                display.press(*question, "Return");
                answered = true;
            }
            return std::filesystem::last_write_time(document) != before;
        });
        if (!saved)
            throw std::runtime_error("the document was never saved");
    }

    /// Answers the seal's message box, and returns once it has gone: keys pressed before that would go to the box.
    void dismiss_report() const {
        display.press(display.wait_for_window("VEMO电子签章"), "Return");
        if (!wait_until([&] { return !display.find_window("VEMO电子签章"); }))
            throw std::runtime_error("the seal's message box stays open");
    }

    /// Quits; false when the word processor asked whether to save. Throws when it ended otherwise than cleanly, as by
    /// a crash while it shut the extension down.
    bool quit() {
        press("ctrl+q");
        std::optional<int> status;
        try {
            status = m_office->wait();
        } catch (const std::exception&) {
        }
        m_office.reset();
        m_calls.clear();
        if (status && *status != 0)
            throw std::runtime_error("the office suite ended with status " + std::to_string(*status));
        return status.has_value();
    }

    support::Display display;

private:
    void start(const std::vector<std::string>& arguments) {
        std::vector<std::string> command = {std::string(kOffice) + "soffice", profile_option(), "--norestore",
                                            "--nologo"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        m_office.emplace(command);
        m_window = display.wait_for_window(platform::Path(arguments.back()).filename().string());
    }

    std::string m_scripting;
    platform::Path m_folder;
    std::optional<Child> m_office;
    std::vector<Child> m_calls;
    std::string m_window;
};

/// The seal line's log, which shows what was verified.
struct SealLog {
    SealLog() { std::filesystem::create_directories(platform::state_home() / "vmo_log"); }

    std::string text() const { return read_log(platform::state_home() / "vmo_log" / "vemoSign.log"); }
    /// What follows the last line that starts with `label`, once there is one more than `seen`.
    std::string wait_for(const std::string& label, size_t seen = 0) const {
        std::string found;
        const bool appeared = wait_until([&] {
            const std::string all = text();
            size_t count = 0;
            for (size_t at = all.find(label); at != std::string::npos; at = all.find(label, at + 1)) {
                ++count;
                found = all.substr(at + label.size());
            }
            return count > seen;
        });
        if (!appeared)
            throw std::runtime_error("the log never said " + label);
        return found;
    }
};

/// One part of a saved document, such as "content.xml". Throws where the document has no such part.
std::string saved_part(const platform::Path& document, const std::string& part);

/// Rewrites one part of a saved document, such as "content.xml", as an outside edit does.
void rewrite_saved_part(const platform::Path& document, const std::string& part,
                        const std::function<void(std::string& xml)>& rewrite);
/// Replaces the first `from` after the first `after` in a part of a saved document. Throws where either is missing.
void edit_saved(const platform::Path& document, const std::string& part, const std::string& from, const std::string& to,
                const std::string& after = {});

/// Opens the document, waits for its open-time report (the one after `seen` others), answers it, and closes the
/// document again. Gives the report; throws where closing asks whether to save.
std::string report_on_opening(Writer& writer, const SealLog& log, const platform::Path& document, size_t seen = 0);

/// A flat document of two short paragraphs, "合同" and "甲方付款", written as short.fodt in the home.
platform::Path short_contract();

/// The signature text of the document's first seal, read from the saved XML.
std::string saved_signature_text(const platform::Path& document);
/// Puts another signature text in its place, as an outside edit does.
void replace_saved_signature_text(const platform::Path& document, const std::string& text);
/// Has this home trust the certificate of the document's first seal as an authority of its own, for documents sealed
/// under an authority that is no longer at hand.
void trust_sealer_of(const platform::Path& document);

/// The middle of the seal that a window of the office suite shows, found by the seal's red once it stands still:
/// toolbars that are still being placed move the document.
ScreenPoint seal_on_screen(const Display& display, const std::string& window);

/// A sample, sealed with the PIN in the word processor, saved as .odt and closed.
platform::Path sealed_text_sample(Writer& writer, const SealLog& log, const std::string& name,
                                  const platform::Path& source = source_folder() / "tests/eseal/writer/contract.fodt");

/// Seals the newest seal of the open document with the key's PIN, typed into the key's dialog, and waits until the
/// log says the sealing ended. `sealings` counts the sealings seen so far; with `asked_first`, the seal first asks
/// what to seal (a selection, a cell) and is answered yes.
void seal_with_pin(Writer& writer, const SealLog& log, size_t sealings = 0, bool asked_first = false);

/// Seals the open document where `place` puts the new seal, with the PIN as `seal_with_pin` does, saves it in its own
/// format and quits. Throws where quitting asks whether to save.
void seal_and_close(Writer& writer, const SealLog& log, const platform::Path& document,
                    const std::function<void()>& place, size_t sealings = 0, bool asked_first = false);

/// Opens the document, adds a seal at its end, seals it with the PIN, saves it in its own format and quits.
void seal_at_the_end(Writer& writer, const SealLog& log, const platform::Path& document, size_t sealings = 0);

}  // namespace support
