/*
 * Builds CMailMessage texts in a sandboxed registry and a temporary directory, then checks them
 * byte for byte and through ReadMailText, which hands each message to Python's email parser.
 * Boundaries carry a clock-derived eight-digit hex stamp. BoundaryStamp extracts that stamp, and
 * WithFixedBoundaries replaces it before an exact comparison. The tests cover how the part count
 * picks a single or multipart structure, attachment headers and transfer encodings, address and
 * subject headers, removal of line breaks from values, header order after a second build, and
 * content-type lookup.
 */
#include "mail/mail_message.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "mail/content_type.h"
#include "mail_reader.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "registry_sandbox.h"
#include "temp_dir.h"

namespace {

// A fixed creation time keeps the Date header predictable; with offset -500 it renders as 9:05:03
// -0500.
const MailDateTime kJune5th{2007, 6, 5, 9, 5, 3, 0};

// Creates the extension key under the classes root; an empty type leaves the key without a Content
// Type value. An ASSERT in a void helper only returns from the helper, so the calling test carries
// on after a failure.
void RegisterContentType(const std::string& extension, const std::string& type) {
  platform::RegistryKey key;
  ASSERT_EQ(key.Create(platform::Hive::kClassesRoot, extension), platform::kErrSuccess);
  if (!type.empty()) {
    ASSERT_EQ(key.SetString("Content Type", type), platform::kErrSuccess);
  }
}

constexpr char kBoundaryStem[] = "CSmtpMsgPart123X456_00";

// The eight hexadecimal digits of the first boundary at a level ("0" for the
// outer, "1" for the inner one); empty when there is none.
std::string BoundaryStamp(const std::string& text, const std::string& level) {
  // For level "0" the stem is CSmtpMsgPart123X456_000_, and the stamp is the eight characters
  // right after it.
  const std::string stem = kBoundaryStem + level + "_";
  const size_t at = text.find(stem);
  // Fewer than eight characters after the stem also yields an empty result.
  if (at == std::string::npos || at + stem.size() + 8 > text.size()) return std::string();
  const std::string stamp = text.substr(at + stem.size(), 8);
  // Only uppercase hex digits count as a stamp.
  if (stamp.find_first_not_of("0123456789ABCDEF") != std::string::npos) return std::string();
  return stamp;
}

// Replaces the time-dependent part of every boundary by a fixed one.
std::string WithFixedBoundaries(std::string text) {
  // Skips the stem plus the level digit and its underscore to land on the first of the eight stamp
  // characters.
  const size_t stemLength = sizeof kBoundaryStem - 1 + 2;  // level digit and '_'
  for (size_t at = text.find(kBoundaryStem); at != std::string::npos;
       at = text.find(kBoundaryStem, at + 1)) {
    // The replacement is as long as the stamp, so the positions of later boundaries do not shift.
    text.replace(at + stemLength, 8, "0012AB34");
  }
  return text;
}

// A message as the Send Mail command builds it.
CMailMessage SendMailMessage(const std::string& messageText, const std::string& attachmentPath) {
  CMailMessage message;
  // -500 is the zone offset written as hours and minutes, matching the expected Date header.
  message.SetCreationTime(kJune5th, -500);
  message.SetSender(CMailAddress("agent@site.example"));
  message.AddRecipient(CMailAddress("support@vendor.example"));
  message.SetSubject("Diagnostic log");
  if (!messageText.empty()) {
    message.AddBodyPart(CMailBodyPart(messageText, "text/plain", "iso-8859-1"));
  }
  // With an empty display name and content type, the expected output takes the name Diagnostic.log
  // from the path and the type text/plain from the registered .log extension.
  message.AddAttachment(
      CMailAttachment(attachmentPath, "", false, "", "iso-8859-1", kEncodingAutomatic));
  return message;
}

class MailMessageTest : public testing::Test {
 protected:
  // Every test here relies on .log being typed text/plain in the sandboxed registry.
  void SetUp() override { RegisterContentType(".log", "text/plain"); }
  // Members are built in declaration order, so the registry sandbox exists before SetUp writes to
  // it and is torn down after dir_.
  RegistrySandbox registry_;
  TempDir dir_;
};

TEST_F(MailMessageTest, RendersTheSendMailExampleByteForByte) {
  const std::string log = "[2007-06-05@09:05:00] Trellane started.\r\n";
  WriteFileText(dir_.File("Diagnostic.log"), log);
  CMailMessage message = SendMailMessage("Please find the log attached.", dir_.File("Diagnostic.log"));
  std::string text;
  message.BuildMessageText(text);

  const std::string b = "CSmtpMsgPart123X456_000_0012AB34";
  const std::string expected =
      "From: <agent@site.example>\r\n"
      "To: <support@vendor.example>\r\n"
      "Cc: \r\n"
      "Subject: Diagnostic log\r\n"
      "Date: Tue, 5 Jun 2007 9:05:03 -0500\r\n"
      "Importance: Normal\r\n"
      "X-Mailer: Trellane\r\n"
      "X-MSMail-Priority: Normal\r\n"
      "X-Priority: 3 (Normal)\r\n"
      "MIME-Version: 1.0\r\n"
      "Content-Type: multipart/mixed;\r\n\tboundary=\"" + b + "\"\r\n"
      "\r\n"
      "This is a multipart message in MIME format\r\n"
      "\r\n--" + b + "\r\n"
      "Content-Type: text/plain;\r\n\tcharset=\"iso-8859-1\"\r\n"
      "Content-Transfer-Encoding: 7bit\r\n"
      "\r\n"
      "Please find the log attached."
      "\r\n--" + b + "\r\n"
      "Content-Type: text/plain;\r\n\tcharset=\"iso-8859-1\";\r\n\tname=\"Diagnostic.log\"\r\n"
      "Content-Transfer-Encoding: 7bit\r\n"
      "Content-Disposition: attachment;\r\n\tfilename=\"Diagnostic.log\"\r\n"
      "\r\n" + log +
      "\r\n--" + b + "--\r\n";
  // The raw text must hold a well-formed outer boundary stamp before it is replaced.
  EXPECT_EQ(BoundaryStamp(text, "0").size(), 8u);
  EXPECT_EQ(WithFixedBoundaries(text), expected);

  const ReadMail mail = ReadMailText(text);
  ASSERT_TRUE(mail.parsed) << mail.errors;
  // defects counts the parser's complaints; 0 means the reader accepted the MIME structure as
  // written.
  EXPECT_EQ(mail["defects"], "0");
  // 9:05:03 at -0500 is 14:05:03 UTC.
  EXPECT_EQ(mail["date_utc"], "2007-06-05T14:05:03+00:00");
  EXPECT_EQ(mail["part.1.filename"], "Diagnostic.log");
  // payloads[1] is the decoded attachment; index 0 is the text part.
  EXPECT_EQ(mail.payloads.at(1), log);
}

struct Shape {
  const char* name;
  int textParts;
  int readableFiles;
  int missingFiles;
  // Expected structure as the reader reports it: the content type, then the child types in
  // parentheses.
  const char* structure;
};

TEST_F(MailMessageTest, ChoosesTheStructureFromThePartCount) {
  // A single part, or none, is sent bare as text/plain. Two text parts become
  // multipart/alternative. Text plus files becomes multipart/mixed, nesting the alternative when
  // there are two texts. An unreadable attachment drops out of the structure.
  const Shape shapes[] = {
      {"nothing", 0, 0, 0, "text/plain"},
      {"one text part", 1, 0, 0, "text/plain"},
      {"one attachment", 0, 1, 0, "text/plain"},
      {"two text parts", 2, 0, 0, "multipart/alternative(text/plain,text/html)"},
      {"text and attachment", 1, 1, 0, "multipart/mixed(text/plain,text/plain)"},
      {"texts and attachments", 2, 2, 0,
       "multipart/mixed(multipart/alternative(text/plain,text/html),text/plain,"
       "application/octet-stream)"},
      {"text and unreadable attachment", 1, 0, 1, "multipart/mixed(text/plain)"},
  };
  const std::string texts[] = {"Plain words.\r\nSecond line.\r\n", "<p>Plain words.</p>"};
  const std::string latin1 = "Gr\xFC\xDF" "e aus K\xF6ln\r\n";
  std::string binary;
  // Multiplying by 31, an odd number, visits all 256 byte values in each run of 256 indices, so
  // the file is plainly binary.
  for (int i = 0; i < 3000; ++i) binary.push_back(static_cast<char>((i * 31) & 0xFF));
  WriteFileText(dir_.File("Grüße.log"), latin1);
  WriteFileText(dir_.File("data.bin"), binary);
  const std::string files[] = {dir_.File("Grüße.log"), dir_.File("data.bin")};
  const std::string fileContents[] = {latin1, binary};

  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    CMailMessage message;
    message.SetSender(CMailAddress("agent@site.example"));
    message.AddRecipient(CMailAddress("support@vendor.example"));
    std::vector<std::string> expectedPayloads;
    for (int i = 0; i < shape.textParts; ++i) {
      message.AddBodyPart(CMailBodyPart(texts[i], i == 0 ? "text/plain" : "text/html", "us-ascii"));
      expectedPayloads.push_back(texts[i]);
    }
    for (int i = 0; i < shape.readableFiles; ++i) {
      message.AddAttachment(CMailAttachment(files[i], "", false, "", "iso-8859-1"));
      expectedPayloads.push_back(fileContents[i]);
    }
    for (int i = 0; i < shape.missingFiles; ++i) {
      message.AddAttachment(CMailAttachment(dir_.File("missing.log"), "", false, "", "iso-8859-1"));
    }
    std::string text;
    message.BuildMessageText(text);
    const ReadMail mail = ReadMailText(text);
    ASSERT_TRUE(mail.parsed) << mail.errors;
    EXPECT_EQ(mail["structure"], shape.structure);
    EXPECT_EQ(mail["defects"], "0") << text;
    EXPECT_EQ(mail["header.MIME-Version"], "1.0");
    // The preamble is checked only when more than one part was added, and a missing file still
    // counts toward that total.
    if (shape.textParts + shape.readableFiles + shape.missingFiles > 1) {
      EXPECT_EQ(mail["preamble"], "This is a multipart message in MIME format\\r\\n");
    }
    // With no parts there are no payloads to compare.
    if (shape.textParts + shape.readableFiles + shape.missingFiles == 0) continue;
    ASSERT_EQ(mail.payloads.size(), expectedPayloads.size());
    for (size_t i = 0; i < expectedPayloads.size(); ++i) {
      EXPECT_EQ(mail.payloads[i], expectedPayloads[i]) << "part " << i;
    }
  }
}

TEST_F(MailMessageTest, AttachmentPartsCarryTypeCharsetNameAndDisposition) {
  // Over 90 percent printable: 8bit.
  const std::string latin1 = "Gr\xFC\xDF" "e aus K\xF6ln, sagt der Bericht von heute.\r\n";
  WriteFileText(dir_.File("notes.log"), latin1);
  // Leading bytes of a PNG signature followed by NULs make the content binary, so it is expected
  // in base64.
  WriteFileText(dir_.File("photo.bin"), std::string("\x89PNG\0\0", 6));
  CMailMessage message;
  message.SetSender(CMailAddress("agent@site.example"));
  message.AddRecipient(CMailAddress("support@vendor.example"));
  message.AddBodyPart(CMailBodyPart("See attached.", "text/plain", "iso-8859-1"));
  message.AddAttachment(CMailAttachment(dir_.File("notes.log"), "", false, "", "iso-8859-1"));
  // The explicit name, inline flag and image/png replace what the path would give; no charset is
  // expected for this part.
  CMailAttachment picture(dir_.File("photo.bin"), "Shown name.png", true, "image/png", "ignored");
  // The reader shows the Content-ID wrapped in angle brackets.
  picture.contentId = "pic1@site";
  message.AddAttachment(picture);
  std::string text;
  message.BuildMessageText(text);

  const ReadMail mail = ReadMailText(text);
  ASSERT_TRUE(mail.parsed) << mail.errors;
  EXPECT_EQ(mail["part.1.type"], "text/plain");
  EXPECT_EQ(mail["part.1.charset"], "iso-8859-1");
  EXPECT_EQ(mail["part.1.cte"], "8bit");
  EXPECT_EQ(mail["part.1.disposition"], "attachment");
  EXPECT_EQ(mail["part.1.filename"], "notes.log");
  EXPECT_EQ(mail["part.1.name"], "notes.log");
  EXPECT_EQ(mail.payloads.at(1), latin1);
  EXPECT_EQ(mail["part.2.type"], "image/png");
  EXPECT_EQ(mail["part.2.charset"], "");
  EXPECT_EQ(mail["part.2.cte"], "base64");
  EXPECT_EQ(mail["part.2.disposition"], "inline");
  EXPECT_EQ(mail["part.2.filename"], "Shown name.png");
  EXPECT_EQ(mail["part.2.content_id"], "<pic1@site>");
  EXPECT_EQ(mail.payloads.at(2), std::string("\x89PNG\0\0", 6));
}

TEST_F(MailMessageTest, AddressHeadersShowNamesAndListsButNeverBcc) {
  CMailMessage message;
  message.SetSender(CMailAddress("agent@site.example", "Site Agent"));
  message.AddRecipient(CMailAddress("jo@vendor.example", "Jo \"JJ\" Smith"));
  message.AddRecipient(CMailAddress("desk@vendor.example"));
  message.AddCcRecipient(CMailAddress("boss@vendor.example", "The Boss"));
  message.AddBccRecipient(CMailAddress("hidden@vendor.example"));
  message.AddBodyPart(CMailBodyPart("Hi", "text/plain", "us-ascii"));
  std::string text;
  message.BuildMessageText(text);

  // The display name is quoted with its inner quotes backslash-escaped, and the second To address
  // continues on a folded line after the comma.
  EXPECT_NE(text.find("To: \"Jo \\\"JJ\\\" Smith\" <jo@vendor.example>,\r\n\t<desk@vendor.example>\r\n"),
            std::string::npos);
  // Bcc recipients appear nowhere in the text.
  EXPECT_EQ(text.find("hidden@"), std::string::npos);
  const ReadMail mail = ReadMailText(text);
  ASSERT_TRUE(mail.parsed) << mail.errors;
  EXPECT_EQ(mail["addresses.from"], "Site Agent|agent@site.example");
  // The reader writes each entry as name|address and joins entries with ';', leaving the name
  // empty for a bare address.
  EXPECT_EQ(mail["addresses.to"], "Jo \"JJ\" Smith|jo@vendor.example;|desk@vendor.example");
  EXPECT_EQ(mail["addresses.cc"], "The Boss|boss@vendor.example");
}

TEST_F(MailMessageTest, LineBreaksInValuesCannotAddHeaderFields) {
  CMailMessage message;
  message.SetSender(CMailAddress("agent@site.example"));
  message.AddRecipient(CMailAddress("support@vendor.example", "Support\r\nBcc: x@evil.example"));
  message.SetSubject("Log\r\nBcc: y@evil.example");
  message.AddBodyPart(CMailBodyPart("Hi", "text/plain", "us-ascii"));
  std::string text;
  message.BuildMessageText(text);
  const ReadMail mail = ReadMailText(text);
  ASSERT_TRUE(mail.parsed) << mail.errors;
  EXPECT_EQ(mail["header_names"].find("Bcc"), std::string::npos) << mail["header_names"];
  // Each CR and each LF became a space, so the injected Bcc stays inside the subject value:
  // "Log\r\nBcc" turns into "Log  Bcc".
  EXPECT_EQ(mail["header.Subject"], "Log  Bcc: y@evil.example");
}

TEST_F(MailMessageTest, RenderingAgainKeepsTheKindAndMovesReplacedHeadersToTheEnd) {
  CMailMessage message;
  message.SetSender(CMailAddress("agent@site.example"));
  message.AddRecipient(CMailAddress("support@vendor.example"));
  message.SetMessageId("1@site.example");
  message.AddBodyPart(CMailBodyPart("one", "text/plain", "us-ascii"));
  message.AddBodyPart(CMailBodyPart("<b>one</b>", "text/html", "us-ascii"));
  std::string first;
  message.BuildMessageText(first);
  // Two text parts make the message multipart/alternative.
  EXPECT_EQ(message.GetMultipartKind(), kMultipartAlternative);
  EXPECT_EQ(ReadMailText(first)["header_names"],
            "From,To,Cc,Subject,Date,Importance,X-Mailer,X-MSMail-Priority,X-Priority,"
            "Message-ID,MIME-Version,Content-Type");

  WriteFileText(dir_.File("added.log"), "late\r\n");
  message.AddAttachment(CMailAttachment(dir_.File("added.log"), "", false, "", "us-ascii"));
  std::this_thread::sleep_for(std::chrono::milliseconds(5));  // boundaries come from the clock
  std::string second;
  message.BuildMessageText(second);
  // Adding an attachment after the first build leaves the already chosen kind in place.
  EXPECT_EQ(message.GetMultipartKind(), kMultipartAlternative);
  const ReadMail mail = ReadMailText(second);
  ASSERT_TRUE(mail.parsed) << mail.errors;
  // On the second build, Importance and the three X- headers come after Content-Type, while From
  // through Content-Type keep their relative order.
  EXPECT_EQ(mail["header_names"],
            "From,To,Cc,Subject,Date,Message-ID,MIME-Version,Content-Type,Importance,X-Mailer,"
            "X-MSMail-Priority,X-Priority");
  EXPECT_EQ(mail["header.Message-ID"], "<1@site.example>");
  ASSERT_EQ(BoundaryStamp(first, "0").size(), 8u);
  ASSERT_EQ(BoundaryStamp(second, "0").size(), 8u);
  // The pause lets the clock move, so the second build draws a different stamp.
  EXPECT_NE(BoundaryStamp(first, "0"), BoundaryStamp(second, "0"));
}

TEST_F(MailMessageTest, DefaultHeadersSetByTheOwnerAreKept) {
  CMailMessage message;
  // Set before the build, this X-Priority is kept, and the default 3 (Normal) is not added.
  message.Headers().Append("X-Priority", "1 (Highest)");
  message.SetSender(CMailAddress("agent@site.example"));
  message.AddRecipient(CMailAddress("support@vendor.example"));
  std::string text;
  message.BuildMessageText(text);
  EXPECT_NE(text.find("X-Priority: 1 (Highest)\r\n"), std::string::npos);
  EXPECT_EQ(text.find("3 (Normal)"), std::string::npos);
}

TEST_F(MailMessageTest, ContentTypeComesFromTheRegistryThenTheSystemLists) {
  RegisterContentType(".b.txt", "text/x-registered");
  RegisterContentType(".txt", "text/x-overridden");
  RegisterContentType(".csv", "");  // a key without the value
  // a.b.txt gets the .b.txt entry, so the two-dot extension is tried before .txt. c.d.pdf falls
  // back to .pdf. A .csv key without a value falls through to the system lists. The uppercase PDF
  // still matches, and a name with no known extension gets the default.
  const struct {
    const char* fileName;
    const char* type;
  } cases[] = {
      {"Diagnostic.log", "text/plain"},
      {"a.b.txt", "text/x-registered"},
      {"plain.txt", "text/x-overridden"},
      {"table.csv", "text/csv"},
      {"paper.PDF", "application/pdf"},
      {"c.d.pdf", "application/pdf"},
      {"README", kDefaultContentType},
      {"odd.nosuchextension", kDefaultContentType},
  };
  for (const auto& c : cases) EXPECT_EQ(ContentTypeForFileName(c.fileName), c.type) << c.fileName;
}

TEST_F(MailMessageTest, DisplayNameIsThePathAfterItsLastSeparatorOrTheWholePath) {
  WriteFileText(dir_.File("report.log"), "x\r\n");
  const std::string previous = platform::CurrentDirectory();
  // Moving into the temp directory lets a bare relative name open the file.
  ASSERT_TRUE(platform::SetCurrentDirectory(dir_.path()));
  CMailMessage message;
  message.SetSender(CMailAddress("agent@site.example"));
  message.AddRecipient(CMailAddress("support@vendor.example"));
  message.AddAttachment(CMailAttachment("report.log", "", false, "", "us-ascii"));
  std::string text;
  message.BuildMessageText(text);
  // Restores the working directory before the temp directory goes away.
  platform::SetCurrentDirectory(previous);
  // A path with no separator is used whole as the display name.
  EXPECT_NE(text.find("filename=\"report.log\""), std::string::npos) << text;
}

}  // namespace
