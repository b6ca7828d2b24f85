#include "shell/main_thread_mailbox.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "shell/main_thread.h"

namespace qinghe::shell {
namespace {

// What happened to the letters, and on which thread. Touched on the main
// thread only, as letters are.
struct Record {
  std::vector<std::string> events;
  std::vector<std::thread::id> threads;

  void note(std::string event) {
    events.push_back(std::move(event));
    threads.push_back(std::this_thread::get_id());
  }
};

class NotingLetter final : public MainThreadMailbox::Letter {
 public:
  NotingLetter(Record& record, std::string name) : record_(record), name_(std::move(name)) {}
  ~NotingLetter() override { record_.note(name_ + " destroyed"); }
  void open() override { record_.note(name_ + " opened"); }
  void discard() override { record_.note(name_ + " discarded"); }

 private:
  Record& record_;
  std::string name_;
};

// This thread is the main thread: it holds the default main context, as the
// shell's run does.
class MainThreadMailboxTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(hold_.held()); }

  void post_from_another_thread(MainThreadMailbox& mailbox, std::vector<std::string> names) {
    std::thread([&] {
      for (auto& name : names) mailbox.post(std::make_unique<NotingLetter>(record_, name));
    }).join();
  }

  void expect_all_on_this_thread() {
    for (auto id : record_.threads) EXPECT_EQ(id, std::this_thread::get_id());
  }

  MainContextHold hold_;
  Record record_;
};

TEST_F(MainThreadMailboxTest, LettersFromAnotherThreadWaitForTheLoopAndOpenThereInOrder) {
  MainThreadMailbox mailbox;
  post_from_another_thread(mailbox, {"a", "b", "c"});
  EXPECT_TRUE(record_.events.empty()) << "opened before the loop ran";

  while (record_.events.size() < 6) g_main_context_iteration(g_main_context_default(), TRUE);
  EXPECT_EQ(record_.events, (std::vector<std::string>{"a opened", "a destroyed", "b opened", "b destroyed", "c opened",
                                                      "c destroyed"}));
  expect_all_on_this_thread();
}

TEST_F(MainThreadMailboxTest, ALetterPostedOnTheMainThreadOpensAtOnce) {
  MainThreadMailbox mailbox;
  mailbox.post(std::make_unique<NotingLetter>(record_, "here"));
  EXPECT_EQ(record_.events, (std::vector<std::string>{"here opened", "here destroyed"}));
}

TEST_F(MainThreadMailboxTest, OnceClosedWaitingAndLaterLettersAreDiscardedOnTheMainThread) {
  MainThreadMailbox mailbox;
  // The loop has ended: the main thread holds the context but runs no loop
  // while another thread finishes its work.
  post_from_another_thread(mailbox, {"late", "later"});
  EXPECT_TRUE(record_.events.empty());
  mailbox.close();
  mailbox.post(std::make_unique<NotingLetter>(record_, "last"));
  EXPECT_EQ(record_.events, (std::vector<std::string>{"late discarded", "late destroyed", "later discarded",
                                                      "later destroyed", "last discarded", "last destroyed"}));
  expect_all_on_this_thread();
  // Nothing of the mailbox is left for a later loop to run.
  EXPECT_FALSE(g_main_context_pending(g_main_context_default()));
}

}  // namespace
}  // namespace qinghe::shell
