// relay-speed: what pipes that never speak, and files named like pipes, in the relay's folder cost the pad's owner and
// the relay service, each figure beside a peer of the same run.
//
//   opening        openDev and closeDev through the relay, the median of 20, with ten fresh silent pipes in the
//                  folder each time, against the same with none; at most 3 times that, or 10 ms when that is less
//   idle           the service's processor time in three idle seconds with 20,000 files named like pipes in the
//                  folder, against three idle seconds without them; at most 3 ticks (a hundredth of a core) more
//
// The silent pipes are the owner's own, as one user's processes may stand in each other's way too; another user's
// cost the owner no more (the tests show that as root). Ends with 1 when a figure misses its mark.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "PadKeyLib.h"
#include "keycore/relay_message.h"
#include "platform/socket.h"
#include "sim/key_fixture.h"
#include "support/home.h"
#include "support/programs.h"

namespace {

using Clock = std::chrono::steady_clock;
using platform::Descriptor;
using platform::Path;

constexpr int kOpenings = 20;
constexpr int kSilentPipes = 10;
constexpr int kJunkFiles = 20000;

/// Listening sockets under pipe names, renamed into place as the library does it, that take no call and say nothing.
std::vector<Descriptor> plant_silent_pipes() {
    static int planted = 0;
    std::vector<Descriptor> pipes;
    for (int i = 0; i < kSilentPipes; ++i) {
        const std::string number = std::to_string(++planted);
        const Path draft = keycore::relay_folder() / ("draft-" + number);
        pipes.push_back(platform::listen_unix(draft));
        std::filesystem::rename(draft,
                                keycore::relay_folder() / (std::string(keycore::kPadPipeName) + ".silent" + number));
    }
    return pipes;
}

/// Milliseconds of an opening and a closing, the median of `kOpenings`. An opening that fails counts with the time
/// that it took to fail.
double opening_ms(bool with_silent_pipes) {
    std::vector<double> taken;
    for (int i = 0; i < kOpenings; ++i) {
        const auto pipes = with_silent_pipes ? plant_silent_pipes() : std::vector<Descriptor>();
        void* handle = nullptr;
        int32_t out = 0;
        const Clock::time_point start = Clock::now();
        if (openDev(&handle, 5) == 0)
            closeDev(&out);
        taken.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::ranges::sort(taken);
    return taken[taken.size() / 2];
}

/// Processor ticks of the process, user and system.
long ticks_of(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string field;
    long ticks = 0;
    for (int index = 1; index <= 15 && stat >> field; ++index)
        if (index >= 14)
            ticks += std::stol(field);
    return ticks;
}

long idle_ticks(pid_t pid) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const long before = ticks_of(pid);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    return ticks_of(pid) - before;
}

bool report(const char* name, double value, double mark, const char* unit) {
    std::printf("%-12s %10.2f %s (mark %.2f)%s\n", name, value, unit, mark, value <= mark ? "" : "  MISSED");
    return value <= mark;
}

}  // namespace

int main() {
    const support::IsolatedHome home;
    const sim::SigningPad pad({"--service-only"});
    support::Child service(std::vector<std::string>{support::built_program_folder() / "PadService"});
    service.wait_for_line("Service started");
    const pid_t pid = service.process().pid();

    const double quiet = opening_ms(false);
    const double silent = opening_ms(true);

    const long empty = idle_ticks(pid);
    for (int i = 0; i < kJunkFiles; ++i)
        std::ofstream(keycore::relay_folder() / (std::string(keycore::kPadPipeName) + ".junk" + std::to_string(i)));
    const long junk = idle_ticks(pid);

    std::printf("opening without silent pipes: %.2f ms; idle without junk: %ld ticks\n", quiet, empty);
    bool kept = report("opening", silent, std::max(3 * quiet, 10.0), "ms");
    kept &= report("idle", static_cast<double>(junk), static_cast<double>(empty + 3), "ticks");
    return kept ? 0 : 1;
}
