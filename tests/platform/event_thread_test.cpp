#include <gtest/gtest.h>

#include <atomic>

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
