// try-out: the suite at work in the current home, with its own authority, key and verification server.
//
//   try-out open FILE.pdf             opens the reader on a copy of FILE.pdf, with a sign field on page 1, for a person
//   try-out sign IN.pdf OUT.pdf       signs page 1 of a copy of IN.pdf with a scripted pen, on a display of its own
//   try-out screenshots CONTRACT.pdf FOLDER
//                                     signs the sample contract so, and keeps pictures of the way there
//   try-out verify [--trust AUTHORITIES.pem] FILE...
//                                     opens each file in the reader, in a home and on a display of its own, and prints
//                                     a line for it: the path, a tab, and the text of the box that the reader shows
//                                     on opening, its line breaks as blanks, or "(no message)". --trust adds the
//                                     PEM's certificates to the authorities that the home trusts. Ends with 0 when
//                                     every file reads "all signatures verified", and with 1 otherwise.
//   try-out --program FOLDER open | sign ...
//                                     the same with the reader of an installed program folder, as it stands: the
//                                     administrator's settings hold, so it signs with the mouse only where
//                                     ScriptDevice=7 says so. The result is answered and the reader closed.
//
// A sample contract from sample-contract gets its field on the signature line. Each prints the signed file and
// what pdfsig says of it, and ends with 1 when the file is not signed.

#include <QImage>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <thread>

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

/// Started with the program, so that the signal watcher knows it.
void start(Reader& reader, const Path& pdf, const std::string& request) {
    reader.open(pdf, request);
    g_reader = reader.child().process().pid();
}

/// The sample contract's title, which no other file is likely to have.
bool is_sample_contract(const Path& pdf) {
    return support::run({"pdfinfo", pdf}).output.find("绿植养护服务合同") != std::string::npos;
}

/// In the sample contract, the line that the second party signs on; on any other file, the bottom left corner.
std::string request_for(const Path& pdf) {
    const bool sample = is_sample_contract(pdf);
    const char* place = sample ? R"("SigLeft":"380","SigBottom":"140","SigWidth":"140","SigHeight":"60")"
                               : R"("SigLeft":"72","SigBottom":"72","SigWidth":"150","SigHeight":"60")";
    return std::string(R"({"DocID":"try-out","SigSetting":[{"Name":"张三","SigPos":{"SignPage":"1",)") + place + "}}]}";
}

/// The copy of the document that the reader may change.
Path working_copy(const Path& pdf) {
    return support::write_file(support::home() / "documents" / pdf.filename(), support::read_bytes(pdf));
}

/// Prints what became of the signature; true when the file is signed and pdfsig finds every signature valid.
bool report(const Reader& reader, const Path& signed_pdf) {
    const auto result = reader.result();
    const Json::Value& last = result["SigResult"][result["SigResult"].size() - 1];
    std::cout << "Result: " << (last.isNull() ? "nothing signed" : last["Result"].asString()) << '\n';
    if (last["Result"] != result_code::kSigned)
        return false;
    const support::Finished checked = support::run({"pdfsig", "-nocert", signed_pdf});
    std::cout << "Signed file: " << signed_pdf.native() << "\npdfsig says:\n" << checked.output;
    return checked.status == 0 && checked.output.find("Signature is Valid.") != std::string::npos &&
           checked.output.find("Signature is Invalid") == std::string::npos;
}

/// Signs with the mouse, shows the field, and does as PopAndClose says after signing; an installed reader does as its
/// settings say.
void prepare(Reader& reader, const char* pop_and_close) {
    if (reader.installed())
        return;
    reader.configure("ScriptDevice", "7");
    reader.configure("DocDisplayPos", "1");
    reader.configure("PopAndClose", pop_and_close);
}

int open_for_a_person(const Path& pdf) {
    Reader reader = reader_to_use();
    prepare(reader, "1");
    const Path copy = working_copy(pdf);
    start(reader, copy, request_for(pdf));
    std::cout << "Click the red field and sign with the mouse; or press F9 and click where the USB key's seal is to go "
                 "(PIN "
              << support::kKeyPin << "). Close the reader when done.\n"
              << std::flush;
    reader.child().wait(platform::Deadline::never());
    return report(reader, copy) ? 0 : 1;
}

int sign_with_pen(const Path& in, const Path& out) {
    const support::Display display;
    Reader reader = reader_to_use();
    prepare(reader, "4");
    const Path copy = working_copy(in);
    start(reader, copy, request_for(in));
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
        std::cerr << "try-out: the reader says: " << reader.message_text(display) << '\n';
        return 1;
    }
    if (reader.wait() != 0)
        return 1;
    support::write_file(out, support::read_bytes(copy));
    return report(reader, out) ? 0 : 1;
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

/// What the reader says on opening a copy of the file in a home of its own, in which the home's authority and the
/// PEM's certificates are trusted; "(no message)" when it says nothing.
std::string verdict_on_opening(const Path& pdf, const std::string& trusted) {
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
    g_reader = 0;
    reader.close();
    return on_one_line(text);
}

int verify_files(std::vector<std::string> arguments) {
    std::string trusted;
    if (arguments.size() >= 2 && arguments[0] == "--trust") {
        trusted = to_text(support::read_bytes(arguments[1]));
        arguments.erase(arguments.begin(), arguments.begin() + 2);
    }
    if (arguments.empty()) {
        std::cerr << "usage: try-out [--program FOLDER] verify [--trust AUTHORITIES.pem] FILE...\n";
        return 2;
    }
    bool all_verified = true;
    for (const std::string& file : arguments) {
        const std::string text = verdict_on_opening(std::filesystem::absolute(file), trusted);
        std::cout << file << '\t' << text << '\n' << std::flush;
        all_verified = all_verified && text.ends_with("个签名，所有签名验证成功！");
    }
    return all_verified ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() >= 2 && arguments[0] == "--program") {
        g_installed = arguments[1];
        arguments.erase(arguments.begin(), arguments.begin() + 2);
    }
    end_the_reader_on_signals();
    try {
        if (!arguments.empty() && arguments[0] == "verify")
            return verify_files({arguments.begin() + 1, arguments.end()});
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
    std::cerr << "usage: try-out [--program FOLDER] open FILE.pdf | sign IN.pdf OUT.pdf | screenshots CONTRACT.pdf "
                 "FOLDER | verify [--trust AUTHORITIES.pem] FILE...\n";
    return 2;
}
