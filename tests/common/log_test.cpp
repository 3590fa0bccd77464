/*
 * Checks the log file and the profiler that writes into it, by reading the finished file back as
 * text. The fixture opens a log in the test's home folder and makes it the current one, which is
 * where QZ_LOG and QZProfiler send their lines. Tests call start() themselves, so that they can
 * act before a log exists.
 */
#include "common/log.h"

#include <gmock/gmock.h>

#include "common/profiler.h"
#include "platform/text.h"
#include "support/files.h"
#include "support/home.h"
#include "support/wait.h"

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::MatchesRegex;

namespace {

// Seven empty lines and the version line, as the regular expression in the first test spells them
// out.
constexpr size_t kBannerLines = 8;

class Log : public testing::Test {
protected:
    void start(LogLevel threshold = LogLevel::kInfo) {
        m_log.emplace(threshold);
        ASSERT_TRUE(m_log->open(m_path));
        m_log->make_current();
    }

    std::vector<std::string> lines() const {
        const auto all = platform::split(support::read_log(m_path), "\r\n");
        // Each line ends in CR LF, so the split leaves an empty last piece, which is dropped with
        // the banner. The file must hold at least the banner, or the range is invalid.
        return {all.begin() + kBannerLines, all.end() - 1};
    }

    const platform::Path m_path = support::home() / "InkDesk.log";
    std::optional<QZLog> m_log;
};

}  // namespace

TEST_F(Log, ALineIsGbkAndNamesItsStatement) {
    QZ_LOG(kFatal) << "before there is a log";
    start(LogLevel::kDebug);
    // The expected number is that of the next statement, so nothing may come between the two.
    const int line = __LINE__ + 1;
    QZ_LOG(kWarn) << "签名 " << 1234567;
    QZ_LOG(kDebug) << "never written";

    EXPECT_THAT(lines(), ElementsAre(MatchesRegex(platform::formatted(
                             R"([-0-9]{10} [:0-9]{8} \[log_test.cpp:%d\]\[WARN\]\[PID:%d\]\[TID:%d\]%s)", line,
                             getpid(), gettid(), "\t签名 1234567"))));
    EXPECT_THAT(support::read_log(m_path), testing::ContainsRegex("^(\r\n){7}-{24}版本信息：V[.0-9]+-{27}\r\n"));
}

TEST_F(Log, StartsAfreshAtTenMegabytes) {
    // 10,485,760 is 10 * 1024 * 1024. One byte less is still appended to, so the file grows; at
    // the limit it starts again and ends up smaller.
    for (const size_t size : {10'485'759, 10'485'760}) {
        support::write_file(m_path, Bytes(size, 'x'));
        start();
        EXPECT_EQ(std::filesystem::file_size(m_path) > size, size == 10'485'759);
    }
}

TEST_F(Log, LinesFromEightThreadsNeverInterleave) {
    start();
    {
        // The jthreads join when this block ends, so all 800 lines are written before they are
        // counted.
        std::vector<std::jthread> threads;
        for (char letter = 'a'; letter < 'a' + 8; ++letter) {
            threads.emplace_back([letter] {
                for (int i = 0; i < 100; ++i)
                    QZ_LOG(kInfo) << std::string(5000, letter) << std::string(5000, letter);
            });
        }
    }
    ASSERT_EQ(lines().size(), 800u);
    for (const std::string& line : lines())
        ASSERT_EQ(line.substr(line.find('\t') + 1), std::string(10000, line.back()));
}

TEST_F(Log, ProfilerTimesStepsAndTheWholeScope) {
    support::ManualClock clock;
    // Made while no log is current, this profiler stays silent for good, even at its checkpoint
    // after start().
    QZProfiler too_early("Silent::scope", clock);
    start(LogLevel::kOk);
    {
        QZProfiler profiler("Doc::open", clock);
        clock.sleep_for(5ms);
        profiler.checkpoint("read");
        clock.sleep_for(7ms);
        profiler.checkpoint("parsed");
        too_early.checkpoint("nothing");
    }
    const std::string start = R"([-0-9]{10} [:0-9]{8} \[log_test.cpp:Doc::open:[0-9]+\](\[MemUsage:[0-9]+MBytes\])? )";
    // A checkpoint reports the time since the previous one, 5 and 7 ms; the last line reports the
    // whole scope, 12 ms.
    EXPECT_THAT(lines(), ElementsAre(MatchesRegex(start + R"(\[Enter\])"),
                                     MatchesRegex(start + R"(\[PROFILER\]read, Time consumed =\{5 ms\})"),
                                     MatchesRegex(start + R"(\[PROFILER\]parsed, Time consumed =\{7 ms\})"),
                                     MatchesRegex(start + R"(\[Leave\] Time consumed =\{12 ms\})")));
}
