// The Setup dialog's acceptance rule against a real FTP server: a new
// account is kept only after one report reached the server with it.
#include "ui/setup_dialog.h"

#include <gtest/gtest.h>

#include "config/string_resources.h"
#include "memory_controls.h"
#include "recorded_message_boxes.h"
#include "report/vantor.h"
#include "ui/resource_ids.h"
#include "ui_site.h"

namespace {

class SetupDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test starts a fresh FTP server with one read-write account whose directory is the
    // site's "site" FTP folder, so Uploaded() sees exactly what reached the server; ASSERT ends
    // the test at once if the server cannot start.
    ASSERT_TRUE(server_.Start({{kSiteUser, kSitePassword, site_.FtpDir("site"), kFtpReadWrite}}));
  }

  // The site as the Setup dialog finds it: an account on the server, a
  // previous site id, and the dialog opened on it.
  void Open(const std::string& previousSite) {
    // The account is stored first, then the controller loads it, then the dialog fills its
    // controls from the controller, which is what ShowsTheAccountInUse checks.
    site_.StoreAccount(server_.Address(), kSiteUser, kSitePassword, previousSite);
    controller_.LoadAccount();
    dialog_.OnInitDialog(controls_);
  }

  // Lists the files uploaded into the account's FTP directory; an empty result means no report
  // reached the server.
  std::vector<std::string> Uploaded() const { return FilesIn(site_.FtpDir("site")); }

  UiSite site_;
  FtpServer server_;
  // Message boxes raised by the dialog are recorded here, where tests read them through shown and
  // Texts().
  RecordedMessageBoxes boxes_;
  CVantor controller_;
  // controller_ is declared before dialog_, so it is already constructed when the dialog is given
  // it.
  CSetupDialog dialog_{controller_};
  MemoryControls controls_;
};

TEST_F(SetupDialogTest, ShowsTheAccountInUse) {
  Open("1234");
  EXPECT_EQ(controls_.texts[kIdcSiteId], "1234");
  EXPECT_EQ(controls_.texts[kIdcUserId], kSiteUser);
  EXPECT_EQ(controls_.texts[kIdcPassword], kSitePassword);
  EXPECT_EQ(controls_.texts[kIdcServerAddress], server_.Address());
}

TEST_F(SetupDialogTest, AcceptsANewSiteOnlyAfterItsReportReachedTheServer) {
  // An empty previous site id, so there is no earlier account to fall back to.
  Open("");
  controls_.texts[kIdcSiteId] = "5678";
  EXPECT_TRUE(dialog_.OnOK(controls_));
  EXPECT_TRUE(boxes_.shown.empty());
  auto names = Uploaded();
  ASSERT_EQ(names.size(), 1u);
  // rfind with position 0 returns 0 only when the name starts with "5678_".
  EXPECT_EQ(names[0].rfind("5678_", 0), 0u) << names[0];
  EXPECT_EQ(controller_.GetSiteID(), "5678");
  EXPECT_EQ(site_.StoredSetting("NetSiteID"), "5678");
}

TEST_F(SetupDialogTest, FailedUploadShowsMessage1005AndRestoresThePreviousAccount) {
  Open("1234");
  controls_.texts[kIdcSiteId] = "5678";
  // The server rejects this password, so the upload fails and the dialog must put back both the
  // site id and the password it replaced.
  controls_.texts[kIdcPassword] = "wrong-password";
  EXPECT_FALSE(dialog_.OnOK(controls_));
  std::string message;
  ASSERT_TRUE(LoadStringResource(kIdsUploadFailed, &message));
  EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{message});
  EXPECT_TRUE(Uploaded().empty());
  EXPECT_EQ(controller_.GetSiteID(), "1234");
  EXPECT_EQ(controller_.GetPassword(), kSitePassword);
  EXPECT_EQ(site_.StoredSetting("NetSiteID"), "1234");
  EXPECT_EQ(site_.StoredSetting("NetPassword"), kSitePassword);
}

TEST_F(SetupDialogTest, AnEmptyValueDoesNothing) {
  // Each of the four fields is emptied in turn, while the site id is set to a new value so that
  // only the empty field stops OnOK.
  for (int id : {kIdcSiteId, kIdcUserId, kIdcPassword, kIdcServerAddress}) {
    Open("1234");
    controls_.texts[kIdcSiteId] = "5678";
    controls_.texts[id] = "";
    EXPECT_FALSE(dialog_.OnOK(controls_)) << id;
    EXPECT_TRUE(boxes_.shown.empty()) << id;
    EXPECT_TRUE(Uploaded().empty()) << id;
    // No message, no upload and no stored change: an empty field is refused silently.
    EXPECT_EQ(site_.StoredSetting("NetSiteID"), "1234") << id;
  }
}

TEST_F(SetupDialogTest, RefusesSiteIdsThatAreNotPlainFileNames) {
  for (const char* siteID : {"a/b", "a\\b", ".", ".."}) {
    Open("1234");
    // Cleared each round so the size check counts only this round's message.
    boxes_.shown.clear();
    controls_.texts[kIdcSiteId] = siteID;
    // Focus is reset to 0 so the check below shows that OnOK moved it to the site id field.
    controls_.focused = 0;
    EXPECT_FALSE(dialog_.OnOK(controls_)) << siteID;
    ASSERT_EQ(boxes_.shown.size(), 1u) << siteID;
    EXPECT_NE(boxes_.shown[0].text.find("Please enter a Site Name without"), std::string::npos);
    EXPECT_EQ(controls_.focused, kIdcSiteId);
    EXPECT_EQ(controller_.GetSiteID(), "1234");
  }
  EXPECT_TRUE(Uploaded().empty());
}

TEST_F(SetupDialogTest, RefusesASiteIdLongerThan259Bytes) {
  Open("1234");
  // 260 bytes, one more than the 259 the test name allows.
  controls_.texts[kIdcSiteId] = std::string(260, '7');
  EXPECT_FALSE(dialog_.OnOK(controls_));
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].text.rfind("Site Name is too long", 0), 0u);
  EXPECT_EQ(controls_.focused, kIdcSiteId);
  EXPECT_TRUE(Uploaded().empty());
  EXPECT_EQ(site_.StoredSetting("NetSiteID"), "1234");
}

}  // namespace
