/*
 * Checks that the command worker runs posted jobs one at a time, in posting order, on one thread
 * that is not the caller's. It also checks that finish waits for the running job and the queued
 * ones, and that jobs posted after that run inline on the caller's thread.
 */
#include "shell/command_worker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace qinghe::shell {
namespace {

TEST(CommandWorker, RunsJobsOneAtATimeInPostingOrderOffTheCallersThread) {
  std::mutex mutex;
  std::vector<int> order;
  std::vector<std::thread::id> threads;
  {
    CommandWorker worker;
    for (int i = 0; i < 200; ++i) {
      worker.post([&, i] {
        std::lock_guard lock(mutex);
        order.push_back(i);
        threads.push_back(std::this_thread::get_id());
      });
    }
  }  // the destructor finishes what was posted
  // The destructor has already run all 200 jobs at this point, so the vectors can be read without
  // the lock.
  ASSERT_EQ(order.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(order[i], i);
  EXPECT_NE(threads.front(), std::this_thread::get_id());
  EXPECT_TRUE(std::ranges::all_of(threads, [&](std::thread::id id) { return id == threads.front(); }));
}

TEST(CommandWorker, FinishingWaitsForTheRunningJobAndThoseQueuedBehindIt) {
  CommandWorker worker;
  std::promise<void> release;
  std::promise<void> started;
  bool first_done = false;
  bool second_done = false;
  worker.post([&, released = release.get_future().share()] {
    started.set_value();
    released.wait();
    first_done = true;
  });
  worker.post([&] { second_done = true; });
  // Waiting for `started` means finish is called while the first job is blocked and the second is
  // still queued.
  started.get_future().wait();

  // finish runs on its own thread because it blocks until the first job is released on the next
  // line.
  auto finishing = std::async(std::launch::async, [&] { worker.finish(); });
  release.set_value();
  finishing.get();
  EXPECT_TRUE(first_done);
  EXPECT_TRUE(second_done);

  // Once finished, a job runs at once on the caller's thread.
  std::thread::id ran_on;
  worker.post([&] { ran_on = std::this_thread::get_id(); });
  EXPECT_EQ(ran_on, std::this_thread::get_id());
}

}  // namespace
}  // namespace qinghe::shell
