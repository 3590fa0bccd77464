/*
 * Checks that a named lock belongs to a thread, not to an object, and that it passes on when the
 * process holding it dies.
 */
#include "platform/named_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <future>

#include "support/wait.h"

using namespace platform;
using namespace std::chrono_literals;
using Result = NamedLock::Result;

TEST(NamedLock, BelongsToOneThreadUntilItsLastRelease) {
    const auto from_another_thread = [] {
        return std::async([] { return NamedLock::Guard(NamedLock("a/b"), 0ms).result(); }).get();
    };
    NamedLock lock("a/b");
    ASSERT_EQ(lock.take(), Result::kTaken);
    // A second object of the same name adds to the same thread's count, so two releases are needed
    // before another thread gets the lock.
    ASSERT_EQ(NamedLock("a/b").take(), Result::kTaken);
    EXPECT_TRUE(lock.release());
    EXPECT_EQ(from_another_thread(), Result::kTimedOut);
    EXPECT_TRUE(lock.release());
    EXPECT_EQ(from_another_thread(), Result::kTaken);
}

TEST(NamedLock, PassesOnWhenItsOwnerIsKilled) {
    Waker holding;
    const pid_t owner = fork();
    if (owner == 0) {
        if (NamedLock("device").take() == Result::kTaken)
            holding.raise();
        pause();
    }
    // The waker's descriptor is shared across the fork. The child raises it only once it holds the
    // lock.
    EXPECT_EQ(wait_readable(holding.fd(), support::kPatience), IoResult::kDone);

    NamedLock lock("device");
    EXPECT_EQ(lock.take(1ms), Result::kTimedOut);
    kill(owner, SIGKILL);
    waitpid(owner, nullptr, 0);
    EXPECT_EQ(lock.take(support::kPatience), Result::kTakenFromDeadOwner);
    EXPECT_TRUE(lock.release());
    // The dead owner is reported once; after a release the lock is taken as usual.
    EXPECT_EQ(NamedLock::Guard(lock).result(), Result::kTaken);
}
