/*
 * Sends messages to a window from another thread and checks their order, the answer that a waiting
 * sender gets, and its release when the window is destroyed first.
 */
#include "platform/message_port.h"

#include <gmock/gmock.h>

#include <future>

#include "support/message_recorder.h"
#include "support/wait.h"

using namespace platform;

TEST(MessagePort, PostsWaitForTheWindowsThreadAndSendsGetAnAnswer) {
    support::MessageRecorder window;
    auto answer = std::async(std::launch::async, [handle = window.handle()] {
        post_message(handle, {1});
        post_message(handle, {2});
        return send_message(handle, {3, 0, 42});
    });
    EXPECT_THAT(window.wait_for(3), testing::ElementsAre(Message{1}, Message{2}, Message{3, 0, 42}));
    EXPECT_EQ(answer.get(), 42);
    // The thread that made the window can send to it as well without blocking itself.
    EXPECT_EQ(send_message(window.handle(), {4, 0, 7}), 7);
}

TEST(MessagePort, ASenderIsReleasedWhenTheWindowGoesAway) {
    std::function<void()> queued;
    std::atomic<bool> is_queued = false;
    auto window = std::make_unique<MessageWindow>([](const Message&) { return 1; },
                                                  [&](std::function<void()> task) {
                                                      // The task is kept and not run, so the sender stays
                                                      // blocked. The flag is set after the move, so
                                                      // whoever sees it true also sees the finished task.
                                                      queued = std::move(task);
                                                      is_queued = true;
                                                  });
    const WindowHandle handle = window->handle();
    auto answer = std::async(std::launch::async, send_message, handle, Message{1});
    ASSERT_TRUE(support::wait_until([&] { return is_queued.load(); }));
    window.reset();
    queued = nullptr;
    // The sender gets 0 and not the handler's 1, since the handler never ran.
    EXPECT_EQ(answer.get(), 0);
    EXPECT_FALSE(post_message(handle, {1}));
}
