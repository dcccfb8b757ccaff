/*
 * Checks that a blocked job leaves other jobs free to run, and that failures are reported with the
 * task's id. Promises stand in for long work: one job waits on a shared future while another must
 * finish within five seconds, and the release comes before wait_idle, which would otherwise block
 * forever.
 */
#include <host/TaskPool.h>

#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <thread>

using pavix::host::TaskPool;

TEST(TaskPool, ABlockedJobDoesNotHoldBackOthers)
{
    TaskPool pool(8);
    std::promise<void> release;
    // Shared because a Job is a std::function, which needs a copyable callable, and a plain future
    // can't be copied.
    auto released = release.get_future().share();
    pool.spawn([released](uint64_t) { released.wait(); }, nullptr);
    std::promise<void> second_ran;
    pool.spawn([&](uint64_t) { second_ran.set_value(); }, nullptr);
    EXPECT_EQ(second_ran.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
    release.set_value();
    pool.wait_idle();
    EXPECT_TRUE(pool.idle());
}

TEST(TaskPool, ThrowingJobsReportPanicsNamingTheTask)
{
    TaskPool pool;
    std::promise<std::string> failure;
    // An int is no std::exception, so this takes the catch-all path and the text carries no
    // message.
    uint64_t id = pool.spawn([](uint64_t) { throw 7; }, [&](std::string const& text) { failure.set_value(text); });
    EXPECT_EQ(failure.get_future().get(), "task " + std::to_string(id) + " panicked");
    EXPECT_EQ(TaskPool::panicked_text(3, "bad"), "task 3 panicked with message \"bad\"");
    EXPECT_EQ(TaskPool::cancelled_text(3), "task 3 was cancelled");
}

TEST(TaskPool, JobsSentBackToBackDoNotQueueBehindEachOther)
{
    TaskPool pool(8);
    // Leave one idle thread behind.
    pool.spawn([](uint64_t) { }, nullptr);
    pool.wait_idle();
    // wait_idle can return before the worker has gone back to waiting, so this gives it time to
    // count as idle.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));

    std::promise<void> release;
    auto released = release.get_future().share();
    pool.spawn([released](uint64_t) { released.wait(); }, nullptr);
    std::promise<void> second_ran;
    pool.spawn([&](uint64_t) { second_ran.set_value(); }, nullptr);
    EXPECT_EQ(second_ran.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
    release.set_value();
    pool.wait_idle();
}
