// try-out: the suite at work in the current home, with its own authority, key and verification server.
//
//   try-out open FILE.pdf             opens the reader on a copy of FILE.pdf, with a sign field on page 1, for a person
//   try-out sign IN.pdf OUT           signs page 1 of a copy of IN.pdf with a scripted pen, on a display of its own,
//                                     and writes the signed copy to OUT
//   try-out screenshots CONTRACT.pdf FOLDER
//                                     signs the sample contract so, and keeps pictures of the way there
//   try-out verify [--trust AUTHORITIES.pem] [--timing] FILE...
//                                     opens each file in the reader, in a home and on a display of its own, and prints
//                                     a line for it: the path, a tab, and the text of the box that the reader shows
//                                     on opening, its line breaks as blanks, or "(no message)". --trust adds the
//                                     PEM's certificates to the authorities that the home trusts. --timing adds a tab
//                                     and the milliseconds that the reader's verification on opening took, by its
//                                     log. Ends with 0 when every file reads "all signatures verified", and with 1
//                                     otherwise.
//   try-out --program FOLDER open | sign ...
//                                     the same with the reader of an installed program folder, as it stands: the
//                                     administrator's settings hold, so it signs with the mouse only where
//                                     ScriptDevice=7 says so. The result is answered and the reader closed.
//
//   try-out --keep FOLDER open | sign ...
//                                     a copy that a person signs is kept in FOLDER, as NAME-signed.pdf, as soon as it
//                                     is signed; where OUT cannot be written, the signed copy goes into FOLDER rather
//                                     than staying in the home
//
// Paths count from the folder that the tool runs in. A sample contract from sample-contract gets its field on the
// signature line. Each prints the signed file and what pdfsig says of it, and ends with 1 when the file is not signed,
// saying why: that it needs a password, what the reader said, the reasons that its log gives, or how it ended.
// The reader gets its request in a file that only this user may read, as the bridge host hands it one.

#include <sys/wait.h>

#include <QImage>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <thread>

#include "common/app_folders.h"
#include "common/base64.h"
#include "common/ini_parser.h"
#include "common/json.h"
#include "common/sign_result.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "support/files.h"
#include "support/home.h"
#include "support/keys.h"
#include "support/pen.h"
#include "support/verification_server.h"

namespace {

using platform::Path;
using support::Reader;

/// An installed program folder whose reader is used in place of the built one; empty for the built one.
Path g_installed;

/// Where a signed copy goes that cannot be written where it was asked for; empty: it stays where the reader signed.
Path g_keep;

/// The built reader in a program folder of its own, or the installed one.
Reader reader_to_use() {
    return g_installed.empty() ? Reader() : Reader(g_installed);
}

/// The reader that is running, for the signal watcher, and the signal that ended it.
std::atomic<pid_t> g_reader{0};
std::atomic<int> g_interrupted{0};

/// Ctrl+C and the like end the reader, so that the steps that wait for it come to an end and everything that was
/// started here is stopped on the way out.
void end_the_reader_on_signals() {
    static sigset_t signals;
    sigemptyset(&signals);
    for (const int number : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&signals, number);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread([] {
        for (int number = 0;;) {
            sigwait(&signals, &number);
            g_interrupted = number;
            if (const pid_t reader = g_reader.load(); reader > 0)
                kill(reader, SIGTERM);
            else
                std::_Exit(128 + number);
        }
    }).detach();
}

/// How often the text occurs in the reader's log.
size_t times_logged(const Reader& reader, const std::string& line) {
    const std::string log = reader.log();
    size_t times = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
        ++times;
    return times;
}

/// The arguments that hand the reader the document and the request, in a file of mode 0600 where the reader and the
/// browser control exchange files, which the reader deletes once it has read it. On the command line, any user could
/// read the request in /proc.
std::vector<std::string> arguments_for(const Reader& reader, const Path& pdf, const std::string& request) {
    const std::vector<std::string> given = Reader::arguments_for(pdf, request);
    const Path folder = reader.result_file().parent_path();
    const auto file = platform::create_unique_file(folder, "vemo_mhq_request", ".ini", to_bytes(given.at(1)));
    if (!file)
        throw std::runtime_error("cannot write the reader's request in " + folder.native());
    return {given.at(0), "-ini", *file};
}

/// Started with the program, so that the signal watcher knows it. `started` runs once the program runs.
void start(Reader& reader, const Path& pdf, const std::string& request, const std::function<void()>& started = {}) {
    const std::string line = "open file = " + pdf.native();
    const size_t before = times_logged(reader, line);
    reader.start(arguments_for(reader, pdf, request));
    g_reader = reader.child().process().pid();
    if (started)
        started();
    reader.wait_for_log(line, before + 1);
}

/// The reader's log file of that name, which is GBK.
Path log_path(const Reader& reader, const std::string& name = "InkDesk.log") {
    IniParser settings;
    settings.load(reader.folder() / "AppConfig.ini");
    return get_log_folder(settings.get_string("CachePath", "InkDesk")) / name;
}

/// What a box that sends the user to the log means: the ERROR lines of the last signing, without their time and source,
/// and where the log is.
std::string reasons_in_log(const Reader& reader) {
    const std::string log = reader.log();
    // Each signing begins by asking for the signature, with the pen or from the key.
    const size_t start = log.rfind("accquire sign script.");
    std::istringstream lines(log.substr(start == std::string::npos ? 0 : start));
    std::string said;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("][ERROR]") != std::string::npos)
            said += "    " + line.substr(line.find('\t') + 1) + '\n';
    }
    const std::string path = log_path(reader).native();
    if (said.empty())
        return "Its log says nothing of it (the log, in GBK: iconv -f GBK -t UTF-8 '" + path + "').\n";
    return "Its log says (in GBK: iconv -f GBK -t UTF-8 '" + path + "'):\n" + said +
           "docs/pdf-signatures.md, under \"What the PDF signature library accepts\", tells what a code means and what "
           "to do.\n";
}

/// What the reader's box says, and where it sends the user to the log, what the log says.
std::string what_the_reader_says(Reader& reader, const support::Display& display) {
    const std::string text = reader.message_text(display);
    return "the reader says: " + text + '\n' +
           (text.find("参考日志") != std::string::npos ? reasons_in_log(reader) : "");
}

/// The last signature's result in the reader's result file: "0" when it signed. Empty without a result.
std::string last_result(const Path& result_file) {
    const auto bytes = platform::read_file(result_file);
    const auto result = bytes ? json::read(as_text(base64_decode(as_text(*bytes)))) : std::nullopt;
    if (!result || !result->isObject() || !(*result)["SigResult"].isArray() || (*result)["SigResult"].empty())
        return "";
    return (*result)["SigResult"][(*result)["SigResult"].size() - 1]["Result"].asString();
}

/// A program's status, as a shell gives it: the exit code, or this plus the signal that ended it.
constexpr int kSignalledStatus = 128;

/// How a program ended, for a person.
std::string ending(int status) {
    if (status <= kSignalledStatus)
        return platform::formatted("with status %d", status);
    const char* name = sigabbrev_np(status - kSignalledStatus);
    return platform::formatted("killed by signal %d (SIG%s)", status - kSignalledStatus, name ? name : "?");
}

/// The status with which the tool ends when a step fails: that of a shell for the signal, after Ctrl+C and the like.
int failure_status() {
    const int number = g_interrupted.load();
    return number != 0 ? kSignalledStatus + number : 1;
}

/// Said at most once, by whoever notices first that the reader ended before it signed: because it was interrupted
/// here, or by itself.
std::atomic<bool> g_told_of_end{false};

bool tell_of_end(int status, const std::string& out) {
    if (g_told_of_end.exchange(true))
        return false;
    if (g_interrupted)
        std::cerr << "try-out: interrupted; the reader and the server are ended, and " << out << " was not written\n";
    else
        std::cerr << "try-out: the reader ended (" << ending(status) << ") before the signed file was written; " << out
                  << " was not written\n";
    return true;
}

/// Every step of a signing waits for something that the reader shows. Should the reader end before its result says
/// that it signed, by itself or because the tool was interrupted, this says so at once, from a thread of its own, and
/// ends the tool; the kernel ends what it started.
/// Once settled, by going away, it says nothing: the outcome is then the caller's to tell.
class EndWatch {
public:
    EndWatch(Path result_file, std::string out)
        : m_state(std::make_shared<State>(std::move(result_file), std::move(out))) {}
    ~EndWatch() { m_state->settled = true; }
    EndWatch(const EndWatch&) = delete;
    EndWatch& operator=(const EndWatch&) = delete;

    /// The reader's process stays unreaped until its Child goes, so its number names no other process meanwhile.
    void watch(pid_t reader) const {
        std::thread([state = m_state, reader] {
            siginfo_t end{};
            if (TEMP_FAILURE_RETRY(waitid(P_PID, static_cast<id_t>(reader), &end, WEXITED | WNOWAIT)) != 0)
                return;
            if (state->settled || last_result(state->result_file) == result_code::kSigned)
                return;
            if (tell_of_end(end.si_code == CLD_EXITED ? end.si_status : kSignalledStatus + end.si_status, state->out))
                std::_Exit(failure_status());
        }).detach();
    }

    /// For a step that failed: true when that is because the reader ended without signing, which is then told.
    bool told_of_end(Reader& reader) const {
        if (g_reader == 0 || reader.child().process().running() ||
            last_result(m_state->result_file) == result_code::kSigned)
            return false;
        tell_of_end(reader.wait(), m_state->out);
        return true;
    }

private:
    struct State {
        State(Path result, std::string written) : result_file(std::move(result)), out(std::move(written)) {}
        std::atomic<bool> settled{false};
        const Path result_file;
        const std::string out;
    };
    std::shared_ptr<State> m_state;
};

/// The sample contract's title, which no other file is likely to have.
bool is_sample_contract(const Path& pdf) {
    return support::run({"pdfinfo", pdf}).output.find("绿植养护服务合同") != std::string::npos;
}

/// How many signatures the file holds already, as pdfsig counts them.
int signatures_in(const Path& pdf) {
    const std::string said = support::run({"pdfsig", "-nocert", pdf}).output;
    int count = 0;
    for (size_t at = said.find("\nSignature #"); at != std::string::npos; at = said.find("\nSignature #", at + 1))
        ++count;
    return count;
}

/// Where the next signature goes: the reader puts no field where a signature is already. In the sample contract, the
/// line that the second party signs on, then the first party's; on any other file, and after those, rows of places
/// from the bottom left corner.
std::string request_for(const Path& pdf) {
    struct Place {
        int left, bottom, width, height;
    };
    const bool sample = is_sample_contract(pdf);
    int next = signatures_in(pdf);
    Place place{};
    if (sample && next < 2) {
        place = next == 0 ? Place{380, 140, 140, 60} : Place{135, 140, 140, 60};
    } else {
        if (sample)
            next -= 2;
        constexpr int kPerRow = 3;
        place = {72 + 160 * (next % kPerRow), 72 + 70 * (next / kPerRow), 150, 60};
    }
    return platform::formatted(
        R"({"DocID":"try-out","SigSetting":[{"Name":"张三","SigPos":{"SignPage":"1","SigLeft":"%d","SigBottom":"%d",)"
        R"("SigWidth":"%d","SigHeight":"%d"}}]})",
        place.left, place.bottom, place.width, place.height);
}

/// The copy of the document that the reader may change.
Path working_copy(const Path& pdf) {
    return support::write_file(support::home() / "documents" / pdf.filename(), support::read_bytes(pdf));
}

/// Prints what pdfsig says of the signed file; true when it finds every signature valid.
bool checked(const Path& signed_pdf) {
    const support::Finished said = support::run({"pdfsig", "-nocert", signed_pdf});
    std::cout << "Signed file: " << signed_pdf.native() << "\npdfsig says:\n" << said.output;
    return said.status == 0 && said.output.find("Signature is Valid.") != std::string::npos &&
           said.output.find("Signature is Invalid") == std::string::npos;
}

/// True when the last signature of the reader's result was made; otherwise says so, with the reader's reason and the
/// reasons in its log.
bool signed_in_result(const Reader& reader) {
    const std::string result = last_result(reader.result_file());
    if (result == result_code::kSigned)
        return true;
    if (result.empty()) {
        std::cerr << "try-out: nothing was signed\n";
        return false;
    }
    SigResult item;
    item.Result = result;
    SignResultText(item);
    std::cerr << "try-out: the reader did not sign: " << item.Reason << " (result " << result << ")\n"
              << reasons_in_log(reader);
    return false;
}

/// Signs with the mouse, shows the field, and does as PopAndClose says after signing; an installed reader does as its
/// settings say. For a person, the reader reports on the signatures that a document holds as it opens; for the
/// scripted pen, such a report would only stand in the way of the field.
void prepare(Reader& reader, const char* pop_and_close, bool for_a_person = true) {
    if (reader.installed())
        return;
    reader.configure("ScriptDevice", "7");
    reader.configure("DocDisplayPos", "1");
    reader.configure("PopAndClose", pop_and_close);
    if (!for_a_person)
        reader.configure("AutoVerifyMsg", "0");
}

/// The name in the folder for a kept copy that no earlier one has: "NAME", else "NAME (2)" and so on.
Path unused_name(const Path& folder, const Path& name) {
    Path path = folder / name;
    for (int number = 2; platform::file_exists(path); ++number)
        path = folder / (name.stem().native() + platform::formatted(" (%d)", number) + name.extension().native());
    return path;
}

/// Where the signed copy of a document that a person signs is kept: in the keeping folder, which outlives the home and
/// only this user may enter, under a name that no earlier copy has; else the working copy itself.
Path place_for_signed_copy(const Path& copy) {
    if (g_keep.empty() || platform::make_private_folder(g_keep).empty())
        return copy;
    return unused_name(g_keep, copy.stem().native() + "-signed" + copy.extension().native());
}

int open_for_a_person(const Path& pdf) {
    Reader reader = reader_to_use();
    prepare(reader, "1");
    const Path copy = working_copy(pdf);
    const Path place = place_for_signed_copy(copy);
    start(reader, copy, request_for(pdf));
    std::cout << "Click the red field and sign with the mouse; or press F9 and click where the USB key's seal is to go "
                 "(PIN "
              << support::kKeyPin << "). Close the reader when done.\n"
              << std::flush;
    // Each signing writes the working copy again and opens it anew: the copy is kept at once, not once the reader has
    // closed, and a later signing in the same run replaces it.
    const std::string reopened = "reopen signed file = ";
    size_t signings = times_logged(reader, reopened);
    bool kept_one = false;
    while (reader.child().process().running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (const size_t now = times_logged(reader, reopened); now > signings) {
            signings = now;
            kept_one = place == copy || platform::copy_file(copy, place, platform::Access::kOwnerOnly);
            if (kept_one) {
                std::cout << "Signed; the signed copy is at " << place.native() << '\n' << std::flush;
            } else {
                std::cerr << "try-out: cannot write " << place.native() << ": " << std::strerror(errno)
                          << "; the signed copy is at " << copy.native() << " until the next try\n";
            }
        }
    }
    const int status = reader.wait();
    if (g_interrupted) {
        std::cerr << "try-out: interrupted; the reader and the server are ended\n";
        return failure_status();
    }
    if (status != 0)
        std::cout << "The reader ended " << ending(status) << ".\n";
    return signed_in_result(reader) && checked(kept_one ? place : copy) ? 0 : 1;
}

/// The boxes with which the reader refuses to open a document: no sign field follows them.
bool refuses_the_document(const std::string& said) {
    for (const char* refusal : {"文件太大", "只能打开PDF文件", "无法打开文件"}) {
        if (said.find(refusal) != std::string::npos)
            return true;
    }
    return false;
}

/// Why the reader cannot sign a file that needs a password to open.
std::string needs_password(const Path& pdf) {
    return pdf.native() +
           " needs a password to open. The reader would ask for it, and cannot sign an encrypted file as it is "
           "(docs/pdf-signatures.md, codes 107 and 108); with the password, qpdf --password=PASSWORD --decrypt '" +
           pdf.native() + "' OPEN.pdf writes a copy without it, which signs.\n";
}

/// Whether the file asks for a password before anything of it can be read, as poppler finds.
bool asks_for_password(const Path& pdf) {
    return support::run({"pdfinfo", pdf}).errors.find("Incorrect password") != std::string::npos;
}

/// The title of the reader's password box.
constexpr char kPasswordBox[] = "^密码输入框$";

/// Waits until the reader shows its first sign field, a box or its password box; why it refuses the document, if it
/// does.
std::optional<std::string> refusal(Reader& reader, const support::Display& display, const Path& pdf) {
    (void)support::wait_until([&] {
        return reader.shows_message_box() || !reader.child().process().running() || display.find_window(kPasswordBox) ||
               reader.log().find("display first sign field") != std::string::npos;
    });
    if (display.find_window(kPasswordBox))
        return needs_password(pdf);
    if (!reader.shows_message_box())
        return std::nullopt;
    const std::string said = what_the_reader_says(reader, display);
    return refuses_the_document(said) ? std::optional(said) : std::nullopt;
}

/// Moves the signed copy out of the home, which the next try makes afresh, into the keeping folder, where there is
/// one, under the name of the file that was signed; gives where it is then.
Path kept(const Path& copy) {
    if (g_keep.empty() || platform::make_private_folder(g_keep).empty())
        return copy;
    const Path place = unused_name(g_keep, copy.filename());
    std::error_code error;
    std::filesystem::rename(copy, place, error);
    return !error || platform::copy_file(copy, place, platform::Access::kOwnerOnly) ? place : copy;
}

/// Writes the signed copy to OUT, beside it first and then renamed onto it, making the folders on the way. Where that
/// fails, says why and where the signed copy is.
bool delivered(const Path& copy, const Path& out) {
    const Bytes bytes = support::read_bytes(copy);
    (void)platform::make_folders(out.parent_path());
    platform::AtomicWriter writer(out, platform::Access::kUsual);
    writer.write(bytes);
    if (writer.commit())
        return true;
    const int error = errno;
    const std::string why = error == ENOSPC || error == EDQUOT
                                ? "no room on the device for " + out.native()
                                : "cannot write " + out.native() + ": " + std::strerror(error);
    std::cerr << "try-out: " << why << "; the signed copy is at " << kept(copy).native() << '\n';
    return false;
}

int sign_with_pen(const Path& in, const Path& out) {
    const support::Display display;
    Reader reader = reader_to_use();
    prepare(reader, "4", false);
    const Path copy = working_copy(in);
    // A result left by an earlier run must not pass for this one's.
    platform::remove_file(reader.result_file());
    const EndWatch watch(reader.result_file(), out.native());
    try {
        start(reader, copy, request_for(in), [&] { watch.watch(reader.child().process().pid()); });
        if (const auto said = refusal(reader, display, in)) {
            std::cerr << "try-out: " << *said;
            return 1;
        }
        support::Pen(display, reader).sign_field();
        // The reader closes by itself after signing, unless it has something to say.
        (void)support::wait_until([&] { return !reader.child().process().running() || reader.shows_message_box(); });
        if (reader.installed() && reader.child().process().running()) {
            // Its settings may have it show the result and stay open.
            std::cout << "The reader says: " << reader.message_text(display) << '\n';
            display.press(reader.message_box(), "Return");
            reader.close();
        }
        if (reader.child().process().running()) {
            std::cerr << "try-out: " << what_the_reader_says(reader, display);
            return 1;
        }
    } catch (const std::exception&) {
        if (watch.told_of_end(reader))
            return failure_status();
        throw;
    }
    if (watch.told_of_end(reader))
        return failure_status();
    if (const int status = reader.wait(); status != 0)
        std::cout << "The reader ended " << ending(status) << " after it had signed.\n";
    if (!signed_in_result(reader))
        return 1;
    if (!delivered(copy, out))
        return 1;
    return checked(out) ? 0 : 1;
}

/// The reader's window, without the rest of the screen, once nothing moves on it: a replay must have ended.
void keep_picture(const support::Display& display, const std::string& window, const Path& file) {
    const support::ScreenRect place = display.geometry(window);
    const auto picture = [&] {
        const Path screen = support::home() / "screen.png";
        display.screenshot(screen);
        return QImage(QString::fromStdString(screen.native())).copy(place.x, place.y, place.width, place.height);
    };
    QImage last = picture();
    QImage next;
    if (!support::wait_until([&] { return (next = picture()) == std::exchange(last, next); }))
        throw std::runtime_error("the reader's window does not come to rest");
    next.save(QString::fromStdString(file.native()));
}

int take_screenshots(const Path& sample, const Path& folder) {
    const support::Display display(1280, 880);
    Reader reader = reader_to_use();
    prepare(reader, "3");
    start(reader, working_copy(sample), request_for(sample));
    const std::string window = reader.main_window();
    const support::Pen pen(display, reader);
    const support::ScreenRect field = pen.field();
    keep_picture(display, window, folder / "reader-sign-field.png");

    display.click({field.x + field.width / 2, field.y + field.height / 2});
    pen.write_signature(false);
    keep_picture(display, window, folder / "capture-dialog.png");
    display.press(display.wait_for_window("^手写签名$"), "Return");
    reader.wait_for_log("reopen signed file = ");

    display.click({field.x + field.width / 2, field.y + field.height / 2});
    reader.message_text(display);
    keep_picture(display, window, folder / "signature-details.png");
    display.press(reader.message_box(), "Return");
    reader.close();
    return 0;
}

/// Each run of line breaks as one blank.
std::string on_one_line(const std::string& text) {
    std::string line;
    for (const char c : text) {
        if (c != '\r' && c != '\n')
            line += c;
        else if (!line.ends_with(' '))
            line += ' ';
    }
    return line;
}

/// The milliseconds that the reader's log gives for its verification on opening; -1 when it gives none.
int64_t verification_milliseconds(const std::string& log) {
    constexpr std::string_view kTook = "Time consumed ={";
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        const size_t took = line.find(kTook);
        if (line.find("VDocPDFSign::verify_all:") != std::string::npos && line.find("[Leave]") != std::string::npos &&
            took != std::string::npos)
            return std::stoll(line.substr(took + kTook.size()));
    }
    return -1;
}

/// What the reader says on opening a copy of the file in a home of its own, in which the home's authority and the
/// PEM's certificates are trusted; "(no message)" when it says nothing. With `milliseconds`, also how long its
/// verification took.
std::string verdict_on_opening(const Path& pdf, const std::string& trusted, int64_t* milliseconds = nullptr) {
    const support::IsolatedHome home("try-out verify");
    support::authority();
    if (!trusted.empty()) {
        const Path anchors = platform::config_folder() / "trust_anchors.pem";
        support::write_file(anchors, to_bytes(to_text(support::read_bytes(anchors)) + "\n" + trusted));
    }
    const support::Display display;
    Reader reader = reader_to_use();
    if (!reader.installed()) {
        reader.configure("AutoVerifyMsg", "1");
        reader.configure("PopWhenExist", "0");
    }
    start(reader, working_copy(pdf), "{}");
    // The message box is modal: verification ends after it closes.
    const auto has_verified = [&] {
        std::istringstream lines(reader.log());
        for (std::string line; std::getline(lines, line);) {
            if (line.find("VDocPDFSign::verify_doc:") != std::string::npos && line.find("[Leave]") != std::string::npos)
                return true;
        }
        return false;
    };
    if (!support::wait_until(
            [&] { return reader.shows_message_box() || has_verified() || !reader.child().process().running(); }))
        throw std::runtime_error("the reader neither verifies " + pdf.native() + " nor says anything:\n" +
                                 reader.log());
    if (!reader.child().process().running())
        throw std::runtime_error("the reader ended on opening " + pdf.native() + ":\n" + reader.child().errors());
    std::string text = "(no message)";
    if (reader.shows_message_box()) {
        text = reader.message_text(display);
        display.press(reader.message_box(), "Return");
    }
    if (milliseconds) {
        // -1 stays when the log never says.
        (void)support::wait_until([&] { return verification_milliseconds(reader.log()) >= 0; });
        *milliseconds = verification_milliseconds(reader.log());
    }
    g_reader = 0;
    reader.close();
    return on_one_line(text);
}

int verify_files(std::vector<std::string> arguments) {
    std::string trusted;
    if (arguments.size() >= 2 && arguments[0] == "--trust") {
        // Relative to where the tool was started, not to a home of its own.
        trusted = to_text(support::read_bytes(std::filesystem::absolute(arguments[1])));
        arguments.erase(arguments.begin(), arguments.begin() + 2);
    }
    const bool timing = !arguments.empty() && arguments[0] == "--timing";
    if (timing)
        arguments.erase(arguments.begin());
    if (arguments.empty()) {
        std::cerr << "usage: try-out [--program FOLDER] verify [--trust AUTHORITIES.pem] [--timing] FILE...\n";
        return 2;
    }
    bool all_verified = true;
    for (const std::string& file : arguments) {
        int64_t milliseconds = -1;
        const std::string text =
            verdict_on_opening(std::filesystem::absolute(file), trusted, timing ? &milliseconds : nullptr);
        std::cout << file << '\t' << text << (timing ? '\t' + std::to_string(milliseconds) : "") << '\n' << std::flush;
        all_verified = all_verified && text.ends_with("个签名，所有签名验证成功！");
    }
    return all_verified ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    while (arguments.size() >= 2 && (arguments[0] == "--program" || arguments[0] == "--keep")) {
        (arguments[0] == "--program" ? g_installed : g_keep) = arguments[1];
        arguments.erase(arguments.begin(), arguments.begin() + 2);
    }
    end_the_reader_on_signals();
    try {
        if (!arguments.empty() && arguments[0] == "verify")
            return verify_files({arguments.begin() + 1, arguments.end()});
        // The files count from where the tool runs, not from the home.
        for (size_t i = 1; i < arguments.size(); ++i)
            arguments[i] = std::filesystem::absolute(arguments[i]);
        if (arguments.size() >= 2 && (arguments[0] == "open" || arguments[0] == "sign") &&
            asks_for_password(arguments[1])) {
            std::cerr << "try-out: " << needs_password(arguments[1]);
            return 1;
        }
        support::plug_in_key(support::KeyType::kRsa);
        const support::VerificationServer server;
        if (arguments.size() == 2 && arguments[0] == "open")
            return open_for_a_person(arguments[1]);
        if (arguments.size() == 3 && arguments[0] == "sign")
            return sign_with_pen(arguments[1], arguments[2]);
        if (arguments.size() == 3 && arguments[0] == "screenshots")
            return take_screenshots(arguments[1], arguments[2]);
    } catch (const std::exception& failure) {
        if (const int number = g_interrupted.load()) {
            std::cerr << "try-out: interrupted; the reader and the server are ended\n";
            return 128 + number;
        }
        std::cerr << "try-out: " << failure.what() << '\n';
        return 1;
    }
    std::cerr << "usage: try-out [--program FOLDER] [--keep FOLDER] open FILE.pdf | sign IN.pdf OUT | screenshots "
                 "CONTRACT.pdf FOLDER | verify [--trust AUTHORITIES.pem] FILE...\n";
    return 2;
}
