#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "platform/event.h"
#include "platform/thread.h"

using namespace platform;

TEST(Event, WaitForAnyReportsTheFirstSetEventOrTimeout) {
  ManualResetEvent first, second;
  EXPECT_EQ(WaitForAny({&first, &second}, 10), kWaitTimeout);
  second.Set();
  EXPECT_EQ(WaitForAny({&first, &second}, kInfinite), 1);
  EXPECT_TRUE(second.IsSet());  // manual reset: stays set
  second.Reset();
  EXPECT_FALSE(second.Wait(0));
}

TEST(Thread, StopEventEndsTheWorkerAndJoinIsBounded) {
  ManualResetEvent stop, release;
  Thread worker;
  ASSERT_TRUE(worker.Start([&]() { WaitForAny({&stop}, kInfinite); }));
  EXPECT_FALSE(worker.JoinFor(20));
  stop.Set();
  EXPECT_TRUE(worker.JoinFor(5000));

  Thread thrower;
  ASSERT_TRUE(thrower.Start([]() { throw 1; }));
  EXPECT_TRUE(thrower.JoinFor(5000));
}

// The body uses its owner's members after the owner gave up waiting for it:
// the owner's destruction must wait for the body, or the body writes into
// freed memory (ThreadSanitizer and AddressSanitizer name it).
TEST(Thread, DestroyingTheOwnerWaitsForABodyThatStillRuns) {
  struct Owner {
    ManualResetEvent go;
    int lastWork = 0;
    std::shared_ptr<std::atomic<bool>> bodyEnded = std::make_shared<std::atomic<bool>>(false);
    Thread worker;  // last: destroyed first, while the members above still stand
  };
  auto owner = std::make_unique<Owner>();
  std::shared_ptr<std::atomic<bool>> bodyEnded = owner->bodyEnded;
  Owner* self = owner.get();
  ASSERT_TRUE(owner->worker.Start([self]() {
    self->go.Wait(100);
    self->lastWork = 1;
    *self->bodyEnded = true;
  }));
  EXPECT_FALSE(owner->worker.JoinFor(0));
  owner.reset();
  EXPECT_TRUE(*bodyEnded);
}
