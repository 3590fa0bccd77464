// reader-speed: how the reader does with a 200-page file of about 9 MB, each figure beside a peer of the same run.
//
//   first page     from start to the first page on screen, against an empty Qt window's start plus mutool's
//                  drawing of that page; at most 3 times that
//   scrolling      memory after scrolling from end to end and back, against memory after the first page; flat
//   idle           processor time in two idle seconds; none
//   signing        from OK in the capture dialog to the signed document on screen, local server included, against
//                  pdfsig signing the same file and then verifying it; at most 3 times that
//
// Ends with 1 when a figure misses its mark.

#include <QImage>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "support/display.h"
#include "support/home.h"
#include "support/pen.h"
#include "support/reader.h"
#include "support/sample_pdf.h"
#include "support/verification_server.h"

namespace {

using Clock = std::chrono::steady_clock;
using platform::Path;

constexpr int kPages = 200;

/// Each page green from its top to its middle, and below that lines of small text enough to bring the file to about
/// 9 MB, as in a long contract.
Path big_file() {
    support::SamplePage page;
    page.draw("0.2 0.6 0.3 rg 0 421 595 421 re f 0 g\n");
    for (int line = 0; line < 270; ++line)
        page.text(20, 10 + line % 400,
                  "Clause " + std::to_string(line) + " of a long contract, in words that fill the page", 6);
    return support::SamplePdf{std::vector(kPages, page)}.save("big.pdf");
}

/// Seconds until a fifth of the screen is that green, starting from now.
double seconds_until_green(const support::Display& display) {
    const Path shot = support::home() / "shot.png";
    const Clock::time_point start = Clock::now();
    const bool black = support::wait_until([&] {
        display.screenshot(shot);
        const QImage screen(QString::fromStdString(shot.native()));
        int dark = 0;
        for (int y = 0; y < screen.height(); y += 8) {
            for (int x = 0; x < screen.width(); x += 8)
                dark += std::abs(qRed(screen.pixel(x, y)) - 51) + std::abs(qGreen(screen.pixel(x, y)) - 153) +
                            std::abs(qBlue(screen.pixel(x, y)) - 76) <
                        12;
        }
        return dark * 64 > screen.width() * screen.height() / 5;
    });
    if (!black)
        throw std::runtime_error("the screen never turned green");
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double seconds_of(const std::vector<std::string>& command) {
    const Clock::time_point start = Clock::now();
    if (support::run(command).status != 0)
        throw std::runtime_error(command[0] + " failed");
    return std::chrono::duration<double>(Clock::now() - start).count();
}

/// Resident memory in KiB and processor time in clock ticks.
std::pair<long, long> usage_of(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    long resident = 0;
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:"))
            resident = std::stol(line.substr(6));
    }
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string field;
    long ticks = 0;
    for (int i = 1; i <= 15 && stat >> field; ++i) {
        if (i == 14 || i == 15)
            ticks += std::stol(field);
    }
    return {resident, ticks};
}

/// pdfsig signing the file with a key of its own, and then verifying what it signed.
double seconds_of_pdfsig(const Path& pdf) {
    const Path folder = support::home() / "nss";
    std::filesystem::create_directories(folder);
    const Path key = folder / "key.pem";
    const Path certificate = folder / "certificate.pem";
    const Path bundle = folder / "bundle.p12";
    const std::vector<std::vector<std::string>> preparation = {
        {"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", certificate, "-subj",
         "/CN=bench", "-days", "1"},
        {"openssl", "pkcs12", "-export", "-inkey", key, "-in", certificate, "-name", "bench", "-out", bundle,
         "-passout", "pass:"},
        {"certutil", "-N", "-d", "sql:" + folder.native(), "--empty-password"},
        {"pk12util", "-i", bundle, "-d", "sql:" + folder.native(), "-W", ""},
    };
    for (const auto& step : preparation)
        seconds_of(step);
    const Path signed_pdf = support::home() / "pdfsig-signed.pdf";
    return seconds_of(
               {"pdfsig", "-add-signature", "-nssdir", "sql:" + folder.native(), "-nick", "bench", pdf, signed_pdf}) +
           seconds_of({"pdfsig", "-nssdir", "sql:" + folder.native(), signed_pdf});
}

/// Seconds from the OK in the capture dialog to the signed copy on screen.
double seconds_of_signing(const support::Display& display, const Path& pdf) {
    const support::VerificationServer server;
    support::Reader reader;
    reader.configure("ScriptDevice", "7");
    reader.configure("PopAndClose", "3");
    reader.open(pdf, R"({"SigSetting":[{"Name":"张三","SigPos":{"SignPage":"1","SigLeft":"100","SigBottom":"600",)"
                     R"("SigWidth":"120","SigHeight":"60"}}]})");
    const support::Pen pen(display, reader);
    const support::ScreenRect field = pen.field();
    display.click({field.x + field.width / 2, field.y + field.height / 2});
    pen.write_signature(false);
    const std::string dialog = display.wait_for_window("^手写签名$");
    const Clock::time_point start = Clock::now();
    display.press(dialog, "Return");
    reader.wait_for_log("reopen signed file = ");
    seconds_until_green(display);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    reader.close();
    return seconds;
}

bool report(const char* name, double value, double mark, const char* unit) {
    std::printf("%-12s %10.2f %s (mark %.2f)%s\n", name, value, unit, mark, value <= mark ? "" : "  MISSED");
    return value <= mark;
}

}  // namespace

int main() {
    const support::IsolatedHome home;
    const support::Display display(1280, 900);
    const Path pdf = big_file();
    std::printf("file: %d pages, %.1f MB\n", kPages, static_cast<double>(std::filesystem::file_size(pdf)) / 1e6);
    std::fflush(stdout);

    double empty = 0;
    {
        support::Child window(std::vector<std::string>{support::sim_folder() / "empty-window"});
        empty = seconds_until_green(display);
    }
    // At the reader's own zoom, 1.5 pixels to the point.
    const double drawing =
        seconds_of({"mutool", "draw", "-q", "-r", "108", "-o", support::home() / "page.png", pdf, "1"});

    support::Reader reader;
    reader.start({pdf});
    const double first_page = seconds_until_green(display);
    const pid_t pid = reader.child().process().pid();
    const long settled = usage_of(pid).first;

    const std::string window = reader.main_window();
    for (const char* key : {"End", "Home", "End", "Home"}) {
        display.press(window, key);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    const long scrolled = usage_of(pid).first;
    // Once the first page is back on screen nothing is left to draw, and nothing runs while nobody acts.
    seconds_until_green(display);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const long before = usage_of(pid).second;
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const long idle = usage_of(pid).second - before;

    bool kept = report("first page", first_page, 3 * (empty + drawing), "s");
    kept &= report("scrolling", static_cast<double>(scrolled - settled) / 1024, 64, "MiB more");
    kept &= report("idle", static_cast<double>(idle), 1, "ticks");
    reader.close();

    const double pdfsig = seconds_of_pdfsig(pdf);
    kept &= report("signing", seconds_of_signing(display, pdf), 3 * pdfsig, "s");
    return kept ? 0 : 1;
}
