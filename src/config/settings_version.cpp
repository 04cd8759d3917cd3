// The version and title texts, read from the product version stamped into
// the library file.
#include "common/strformat.h"
#include "common/strings.h"
#include "config/settings.h"
#include "config/string_resources.h"
#include "config/version_text.h"
#include "config/version_stamp.h"
#include "platform/paths.h"

// The host's own extension is removed and the platform's library extension appended in its place.
std::string CSettings::VersionFilePath() {
  return platform::RemoveExtension(platform::ExecutablePath()) + platform::kLibraryExtension;
}

namespace {

// The file named after the host comes first; when the host has another base
// name, the library's own file still knows its version.
bool ReadOwnVersion(ProductVersion* version) {
  return ReadProductVersion(CSettings::VersionFilePath(), version) ||
         ReadProductVersion(platform::ModulePath(), version);
}

}  // namespace

std::string FormatVersionText(const ProductVersion& v) {
  return StrFormat("%d.%d.%d.%d", v[0], v[1], v[2], v[3]);
}

std::string FormatDisplayVersion(const ProductVersion* v) {
  std::string shortText = v ? StrFormat("%d.%d", (*v)[0], (*v)[1]) : "";
  // Precision, not width, supplies the leading zeros, so larger numbers keep all their digits: a
  // build of 1234 prints as 1234.
  std::string buildText = v ? StrFormat("%-3.3u.%-2.2u", unsigned{(*v)[2]}, unsigned{(*v)[3]}) : "";
  std::string resource;
  // When the version resource exists its %1 is filled with the short text; otherwise the bare
  // short text is used, and "." plus the build text is appended in both cases.
  std::string display = LoadStringResource(kIdsVersion, &resource) ? ReplaceInsert(resource, shortText) : shortText;
  return display + "." + buildText;
}

const ProductVersion* CSettings::OwnVersionLocked() {
  // versionRead_ is set before the read, so a failed read is never retried and ownVersion_ stays
  // empty.
  if (!versionRead_) {
    versionRead_ = true;
    ProductVersion version;
    if (ReadOwnVersion(&version)) ownVersion_ = version;
  }
  return ownVersion_ ? &*ownVersion_ : nullptr;
}

std::string CSettings::GetVersionText() {
  MutexLock guard(versionLock_);
  const ProductVersion* version = OwnVersionLocked();
  // Without a version the text stays empty; later calls check again but do no further file read.
  if (versionText_.empty() && version) versionText_ = FormatVersionText(*version);
  return versionText_;
}

std::string CSettings::GetDisplayVersion() {
  MutexLock guard(versionLock_);
  // The result always holds at least the joining dot, so this formats only once.
  if (displayVersion_.empty()) displayVersion_ = FormatDisplayVersion(OwnVersionLocked());
  return displayVersion_;
}

std::string CSettings::GetTitleText() {
  MutexLock guard(versionLock_);
  // When the title string is missing the text stays empty, and the lookup repeats on later calls.
  if (titleText_.empty()) {
    std::string resource;
    LoadStringResource(kIdsTitle, &resource);
    titleText_ = ReplaceInsert(resource, "");
  }
  return titleText_;
}
