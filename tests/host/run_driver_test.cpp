// The one driver of a run behind every face: the account decision at start
// with the face's Setup answer, the endings the watch thread hands to the
// face, and what each loop result means to ExecThread.
#include "host/run_driver.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "config/settings.h"
#include "host/host_message.h"
#include "report_site.h"
#include "server_process.h"

namespace {

// The face a test stands in for: it answers the Setup question as told and
// records the endings the watch thread hands over.
class RecordingFace : public RunFace {
 public:
  // Answers Setup with one fixed answer, so each case drives one branch of the start's account
  // decision.
  explicit RecordingFace(SetupAnswer answer) : answer_(answer) {}

  SetupAnswer AskForAccount(CVantor&) override {
    ++asked;
    return answer_;
  }
  // Runs on the watch thread; the lock guards the endings against Endings() on the test thread,
  // and ended wakes the test waiting for it.
  void EndRunFromWatch(int result, bool hostRequest) override {
    std::lock_guard<std::mutex> lock(mutex_);
    endings.push_back({result, hostRequest});
    ended.Set();
  }
  std::vector<std::pair<int, bool>> Endings() {
    std::lock_guard<std::mutex> lock(mutex_);
    return endings;
  }

  int asked = 0;
  platform::ManualResetEvent ended;

 private:
  SetupAnswer answer_;
  std::mutex mutex_;
  std::vector<std::pair<int, bool>> endings;
};

class RunDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TheSettings().SetDiagnosticLogEnabled(true);
    // Nothing listens there: the version check fails at once.
    site_.StoreSetting("UpdateServer", "127.0.0.1:" + std::to_string(FreeLoopbackPort()));
  }
  // A loopback port free a moment ago: nothing answers there, and the tests only check that
  // reporting started.
  void StoreUnreachableAccount() {
    site_.StoreAccount("127.0.0.1:" + std::to_string(FreeLoopbackPort()), "site1234", "s3cret", "1234");
  }

  ReportSite site_;
};

TEST_F(RunDriverTest, ASiteWithoutAnIdAsksTheFaceAndEndsAsItAnswers) {
  struct Case {
    const char* what;
    RunFace::SetupAnswer answer;
    bool logsNoScreen;
  };
  const Case cases[] = {
      {"cancelled", RunFace::SetupAnswer::kCancelled, false},
      {"no screen", RunFace::SetupAnswer::kNoScreen, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingFace face(c.answer);
    CRunDriver driver(face, nullptr);
    // Either answer ends the start at once with kResultQuit; reporting never starts and no site id
    // is stored.
    EXPECT_EQ(driver.Start(), CRunDriver::kResultQuit);
    EXPECT_EQ(face.asked, 1);
    EXPECT_FALSE(driver.IsReportingStarted());
    // Only the kNoScreen answer writes the no-screen line; a cancel must leave it out.
    EXPECT_EQ(site_.LogText().find("there is no screen to show the Setup dialog on") != std::string::npos,
              c.logsNoScreen);
    EXPECT_EQ(site_.StoredSetting("NetSiteID"), "<missing>");
  }
}

TEST_F(RunDriverTest, AStoredAccountStartsReportingWithoutAsking) {
  StoreUnreachableAccount();
  RecordingFace face(RunFace::SetupAnswer::kCancelled);
  CRunDriver driver(face, nullptr);
  // nullopt means the run goes on; a result means it ended before reporting.
  EXPECT_EQ(driver.Start(), std::nullopt);
  EXPECT_EQ(face.asked, 0);
  EXPECT_TRUE(driver.IsReportingStarted());
}

TEST_F(RunDriverTest, TheWatchThreadHandsEachEndingToTheFaceOnce) {
  struct Case {
    const char* what;
    bool byHost;
    std::pair<int, bool> ending;
  };
  const Case cases[] = {
      {"new version", false, {CRunDriver::kResultNewVersion, false}},
      {"host request", true, {CRunDriver::kResultExit, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StoreUnreachableAccount();
    platform::ManualResetEvent hostRequest;
    RecordingFace face(RunFace::SetupAnswer::kCancelled);
    CRunDriver driver(face, &hostRequest);
    ASSERT_EQ(driver.Start(), std::nullopt);
    (c.byHost ? hostRequest : driver.NewVersionEvent()).Set();
    ASSERT_TRUE(face.ended.Wait(10000));
    // Closed as a face closes the run after its loop; the vector check then shows one hand-over,
    // not two.
    driver.LoopEnded();
    driver.StopVersionCheck();
    EXPECT_EQ(face.Endings(), (std::vector<std::pair<int, bool>>{c.ending}));
    // The host request is clear afterwards in both cases, so in the host case the driver has reset
    // the event it acted on.
    EXPECT_FALSE(hostRequest.IsSet());
  }
}

TEST_F(RunDriverTest, ATornDownRunHandsNoEndingToTheFace) {
  StoreUnreachableAccount();
  RecordingFace face(RunFace::SetupAnswer::kCancelled);
  {
    // The driver is destroyed without LoopEnded; the face, declared outside the block, outlives it
    // and must have received nothing.
    CRunDriver driver(face, nullptr);
    ASSERT_EQ(driver.Start(), std::nullopt);
  }
  EXPECT_TRUE(face.Endings().empty());
}

TEST(RunDriverResult, EachLoopResultGivesItsExecThreadResult) {
  // Exit and quit share kExecThreadEnded; new version and failure each have their own result.
  EXPECT_EQ(CRunDriver::ExecThreadResult(CRunDriver::kResultNewVersion), kExecThreadNewVersion);
  EXPECT_EQ(CRunDriver::ExecThreadResult(CRunDriver::kResultExit), kExecThreadEnded);
  EXPECT_EQ(CRunDriver::ExecThreadResult(CRunDriver::kResultQuit), kExecThreadEnded);
  EXPECT_EQ(CRunDriver::ExecThreadResult(CRunDriver::kResultFailed), kExecThreadRunFailed);
}

}  // namespace
