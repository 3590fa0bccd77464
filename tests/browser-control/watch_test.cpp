/*
 * Runs a ResultWatch against a fake reader and checks what it reports, what becomes of the result
 * file and whether the reader gets ended. Each test claims the shared file through order(), builds
 * the watch from that order, a probe and a report callback, then waits for the outcome or stops
 * the watch. The callbacks refer to locals of the test, so those are declared before the watch and
 * outlive it.
 */
#include <gmock/gmock.h>

#include <future>

#include "common/base64.h"
#include "result_watch.h"
#include "support/files.h"
#include "support/home.h"
#include "support/wait.h"

namespace {

/// A reader that may be told to stop running, and counts how often it is ended.
struct FakeReader {
    std::atomic<bool> running = true;
    std::atomic<int> asked = 0;
    std::atomic<int> ended = 0;

    // Counts a look before answering it. Being ended is counted too but leaves running as it was,
    // so a watch that gives up still faces a running reader.
    ReaderProbe probe() {
        return {[this] { return ++asked, running.load(); }, [this] { ++ended; }};
    }
    /// Ends once the watch has seen it run.
    void close() {
        EXPECT_TRUE(support::wait_until([&] { return asked > 0; }));
        running = false;
    }
};

struct Outcome {
    // Must stay above future, whose initializer calls get_future() on it. It takes one value: a
    // second report would throw std::future_error.
    std::promise<std::optional<std::string>> promise;
    std::future<std::optional<std::string>> future = promise.get_future();

    ResultWatch::Report report() {
        return [this](std::optional<std::string> result) { promise.set_value(std::move(result)); };
    }
    // Good for one call, since get() leaves the future without a shared state.
    std::optional<std::string> wait() {
        EXPECT_EQ(future.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        return future.get();
    }
};

platform::Path result_file() {
    return support::home() / "vemo_mhq_sign_result.txt";
}

/// What a watch of an instance that started a signing of `doc_id` looks for.
WatchOrder order(const std::string& doc_id, int32_t timeout_ms = 0) {
    const result_claim::Owner owner = result_claim::new_owner();
    // The claim must be made under the same owner that the order carries. ASSERT cannot be used
    // here, as the function returns a value.
    EXPECT_TRUE(result_claim::wait_for(result_file(), owner, doc_id, true));
    return {.result_file = result_file(), .doc_id = doc_id, .timeout_ms = timeout_ms, .owner = owner};
}

std::string result_of(const std::string& doc_id) {
    return base64_encode(R"({"DocID":")" + doc_id + R"(","Version":"2.0.0.0"})");
}

TEST(ResultWatch, TakesTheResultOfItsDocumentOnceTheReaderHasGone) {
    FakeReader reader;
    Outcome outcome;
    ResultWatch watch(order("D1"), reader.probe(), outcome.report());
    // The reader writes its result while it runs, as it does when it closes.
    ASSERT_TRUE(support::wait_until([&] { return reader.asked > 0; }));
    support::write_file(result_file(), result_of("D1"));
    reader.close();
    EXPECT_EQ(outcome.wait(), result_of("D1"));
    EXPECT_FALSE(platform::file_exists(result_file()));
    EXPECT_EQ(reader.ended, 0);
}

TEST(ResultWatch, TakesTheResultOfAReaderThatCameAndWentBetweenTwoLooks) {
    Outcome outcome;
    // The reader signs and closes before the watch ever sees it run.
    const ReaderProbe reader{[] {
                                 // Writes before it answers false, so the first look already finds
                                 // the reader gone and its file in place.
                                 if (!platform::file_exists(result_file()))
                                     support::write_file(result_file(), result_of("D1"));
                                 return false;
                             },
                             [] {}};
    ResultWatch watch(order("D1"), reader, outcome.report());
    auto& future = outcome.future;
    // A shorter limit than the 60 seconds of Outcome::wait() makes a wait for a reader to appear
    // count as a failure. ASSERT returns before get() could block.
    ASSERT_EQ(future.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "it waited for a reader";
    EXPECT_EQ(future.get(), result_of("D1"));
}

TEST(ResultWatch, LeavesTheResultOfAnotherDocumentAlone) {
    FakeReader reader;
    Outcome outcome;
    support::write_file(result_file(), result_of("another"));
    ResultWatch watch(order("D1"), reader.probe(), outcome.report());
    reader.close();
    EXPECT_EQ(outcome.wait(), std::nullopt);
    EXPECT_EQ(as_text(support::read_bytes(result_file())), result_of("another"));
}

TEST(ResultWatch, ATimedWatchGivesUpAndEndsTheReader) {
    FakeReader reader;
    Outcome outcome;
    const auto started = std::chrono::steady_clock::now();
    ResultWatch watch(order("D1", 1000), reader.probe(), outcome.report());
    EXPECT_EQ(outcome.wait(), std::nullopt);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    // Polled, because the end may come after the report that wait() returned on.
    EXPECT_TRUE(support::wait_until([&] { return reader.ended == 1; }));
}

TEST(ResultWatch, AnUnreadableResultCountsAsNone) {
    FakeReader reader;
    reader.running = false;
    Outcome outcome;
    // A directory at the result path exists but cannot be read as a file.
    std::filesystem::create_directories(result_file());
    ResultWatch watch(order("D1", 5000), reader.probe(), outcome.report());
    EXPECT_EQ(outcome.wait(), std::nullopt);
}

TEST(ResultWatch, AStoppedWatchEndsAtOnceAndReportsNothing) {
    for (const int32_t timeout : {0, 60000}) {
        FakeReader reader;
        bool reported = false;
        const auto started = std::chrono::steady_clock::now();
        {
            // The block destroys the watch before the checks, so the measured time includes its
            // destructor: under 2 seconds even with a timeout of 60000 ms.
            ResultWatch watch(order("D" + std::to_string(timeout), timeout), reader.probe(),
                              [&](auto) { reported = true; });
            watch.stop();
        }
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << timeout;
        EXPECT_FALSE(reported);
        EXPECT_EQ(reader.ended, 0);
    }
}

}  // namespace
