/*
 * Runs one sealing and verifying round on a document and judges both times against the time its
 * opening takes. The document is opened three times through the same office object, and the seal
 * log tells when the sealing and the verifying have ended. Each of the two figures goes through
 * report, which prints it and says whether it met the mark.
 */
#include "office_timing.h"

#include <cstdio>

#include "support/seals.h"

namespace bench {

bool report(const char* name, double seconds, double base, double mark) {
    const double ratio = base > 0 ? seconds / base : 0;
    std::printf("%-8s %8.2f s %8.2f × open (mark %.2f)%s\n", name, seconds, ratio, mark,
                ratio <= mark ? "" : "  MISSED");
    return ratio <= mark;
}

bool measure_sealing(support::Writer& office, const platform::Path& document, SealClock clock, double mark,
                     const std::string& what) {
    const support::SealLog log;
    office.open(document);
    office.quit();

    Clock::time_point start = Clock::now();
    office.open(document);
    const double open = seconds_since(start);

    office.call("AddESeal");
    start = Clock::now();
    office.call("SignESeal", true);
    const std::string pin_dialog = office.display.wait_for_window("请输入当前用户证书密码");
    office.display.type(pin_dialog, support::kKeyPin);
    // Restarting here drops the script's call, the wait for the dialog and the typing from the
    // figure.
    if (clock == SealClock::kFromPin)
        start = Clock::now();
    office.display.press(pin_dialog, "Return");
    log.wait_for(support::kSealed);
    const double seal = seconds_since(start);
    office.save(document);
    office.quit();

    office.open(document);
    start = Clock::now();
    const std::string verdict = log.wait_for(support::kReport);
    const double verify = seconds_since(start);
    std::printf("%s; verdict: %s\n", what.c_str(), verdict.substr(0, verdict.find('\r')).c_str());
    std::printf("open     %8.2f s\n", open);
    // Both results are stored before they are combined, so a missed seal still prints the verify
    // line.
    const bool seal_ok = report("seal", seal, open, mark);
    const bool verify_ok = report("verify", verify, open, mark);
    return seal_ok && verify_ok;
}

}  // namespace bench
