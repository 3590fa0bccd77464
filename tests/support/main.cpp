#include <fcntl.h>
#include <gmock/gmock.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <optional>

#include "platform/descriptor.h"
#include "support/home.h"

namespace {

/// No test sees the user's files, or another test's.
class FreshHomeForEachTest : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo& test) override {
        m_home.emplace(std::string(test.test_suite_name()) + "." + test.name());
    }
    void OnTestEnd(const testing::TestInfo&) override { m_home.reset(); }

    std::optional<support::IsolatedHome> m_home;
};

/// Gives the tests a loopback of their own, where root may. Everything they start listens on it (servers, the browser's
/// driver, the browser's own debugging port), and any local user could otherwise connect there: a browser driver takes
/// commands from whoever connects, and starts whatever program it is asked to. Their children share it.
void keep_the_loopback_to_the_tests() {
    if (geteuid() != 0)
        return;
    const platform::Descriptor before(open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC));
    if (!before || unshare(CLONE_NEWNET) != 0)
        return;
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    const platform::Descriptor socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    bool up = socket && ioctl(socket.get(), SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags |= IFF_UP;
    up = up && ioctl(socket.get(), SIOCSIFFLAGS, &request) == 0;
    // Without a loopback that is up, the tests are better off with the shared one.
    if (!up)
        setns(before.get(), CLONE_NEWNET);
}

}  // namespace

int main(int argc, char** argv) {
    keep_the_loopback_to_the_tests();
    testing::InitGoogleMock(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new FreshHomeForEachTest);
    return RUN_ALL_TESTS();
}
