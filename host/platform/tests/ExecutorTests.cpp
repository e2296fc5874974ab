/*
 * Tests the executor's fixed pool of workers. A burst of blocking tasks must stay within
 * Executor::max_workers threads while every queued task still runs, and a task that throws must
 * not stop later ones. When the system refuses a thread, spawn must answer an error whose text
 * starts with "unable to start a thread: ". eventually polls a condition so that the checks never
 * depend on worker timing.
 */
#include "platform/Executor.h"
#include "platform/testing/NoRoomForThreads.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using quill::shell::Executor;

namespace {

// Waits, up to ten seconds, for test to hold.
template<typename Test>
bool eventually(Test test)
{
    // 1000 tries of 10 ms each; the last call to test() also counts a condition that turned true
    // during the final sleep.
    for (int i = 0; i < 1000 && !test(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return test();
}

TEST(Executor, ManyBlockingTasksUseAtMostTheFixedNumberOfWorkers)
{
    Executor executor;
    std::mutex mutex;
    std::condition_variable released;
    bool open = false;
    std::atomic<int> done { 0 };
    // All 64 tasks block until open is set, so every worker is busy at once; the count must still
    // be the maximum, not 64.
    for (int task = 0; task < 64; ++task) {
        ASSERT_TRUE(executor.spawn([&] {
            std::unique_lock lock(mutex);
            released.wait(lock, [&] { return open; });
            ++done;
        }).is_ok());
    }
    EXPECT_EQ(executor.worker_count(), Executor::max_workers);
    {
        // open is set under the mutex that the waiters' predicate reads under, so no waiter can
        // miss the change before notify_all.
        std::lock_guard lock(mutex);
        open = true;
    }
    released.notify_all();
    // The queued tasks still all run, on the same workers.
    EXPECT_TRUE(eventually([&] { return done == 64; }));
    EXPECT_EQ(executor.worker_count(), Executor::max_workers);
}

TEST(Executor, ATaskThatThrowsCostsOnlyItself)
{
    Executor executor;
    std::atomic<bool> later_ran { false };
    ASSERT_TRUE(executor.spawn([] { throw std::runtime_error("broken task"); }).is_ok());
    ASSERT_TRUE(executor.spawn([&] { later_ran = true; }).is_ok());
    EXPECT_TRUE(eventually([&] { return later_ran.load(); }));
}

TEST(ExecutorDeathTest, AThreadTheSystemRefusesFailsThatTaskWithAText)
{
    // The threadsafe style runs the death test in a freshly started child, and the Executor is
    // made inside the statement, so its threads exist only in that child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT({
        Executor executor;
        if (!quill::testing::leave_no_room_for_threads())
            std::_Exit(3);
        bool ran = false;
        auto queued = executor.spawn([&] { ran = true; });
        bool const refused = queued.is_error() && queued.error().message.starts_with("unable to start a thread: ") && !ran;
        std::fprintf(stderr, "%s\n", queued.is_error() ? queued.error().message.c_str() : "queued");
        std::_Exit(refused ? 0 : 1);
    }, ::testing::ExitedWithCode(0), "unable to start a thread: ");
}

} // namespace
