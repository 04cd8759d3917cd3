#include "mail/content_type.h"

#include <fstream>
#include <sstream>

#include "common/strings.h"
#include "platform/errors.h"
#include "platform/registry.h"

namespace {

// media-types' list ("type ext ext ...") and shared-mime-info's glob list
// ("weight:type:*.ext"); the first is the one mail programs use.
constexpr const char kMimeTypesFile[] = "/etc/mime.types";
constexpr const char kSharedMimeGlobs[] = "/usr/share/mime/globs2";

// What Windows registers for .log files, and what lets every mail reader
// show the diagnostic log inline; the system MIME lists know .log at best
// as text/x-log, which many readers only offer to save.
constexpr const char kLogExtension[] = ".log";
constexpr const char kLogContentType[] = "text/plain";

std::string FromMimeTypesFile(const std::string& bareExtension) {
  std::ifstream in(kMimeTypesFile);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string type;
    std::string extension;
    fields >> type;
    while (fields >> extension) {
      if (EqualsNoCase(extension, bareExtension)) return type;
    }
  }
  return std::string();
}

std::string FromSharedMimeGlobs(const std::string& bareExtension) {
  std::ifstream in(kSharedMimeGlobs);
  const std::string wanted = "*." + bareExtension;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    // weight:type:glob[:flags]
    size_t first = line.find(':');
    size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    size_t third = line.find(':', second + 1);
    std::string glob = line.substr(second + 1, third == std::string::npos ? third : third - second - 1);
    if (EqualsNoCase(glob, wanted)) return line.substr(first + 1, second - first - 1);
  }
  return std::string();
}

}  // namespace

std::string RegistryContentType(const std::string& extension) {
  platform::RegistryKey key;
  if (key.Open(platform::Hive::kClassesRoot, extension, platform::RegAccess::kRead) !=
      platform::kErrSuccess) {
    return std::string();
  }
  platform::RegValue value;
  if (key.QueryValue("Content Type", &value) != platform::kErrSuccess) return std::string();
  if (value.type != platform::kRegSz && value.type != platform::kRegExpandSz) return std::string();
  std::string type = value.data;
  while (!type.empty() && type.back() == '\0') type.pop_back();
  return type;
}

std::string SystemContentType(const std::string& extension) {
  const size_t start = extension.find_first_not_of('.');
  if (start == std::string::npos) return std::string();
  const std::string bare = extension.substr(start);
  std::string type = FromMimeTypesFile(bare);
  if (type.empty()) type = FromSharedMimeGlobs(bare);
  return type;
}

std::string ContentTypeForFileName(const std::string& fileName) {
  const size_t period = fileName.find('.');
  if (period == std::string::npos) return kDefaultContentType;
  const std::string extension = fileName.substr(period);
  std::string type = RegistryContentType(extension);
  if (type.empty() && EqualsNoCase(extension, kLogExtension)) return kLogContentType;
  // The system lists know single extensions, so a.b.txt is tried as .b.txt
  // and then as .txt.
  for (size_t from = period; type.empty() && from != std::string::npos;
       from = fileName.find('.', from + 1)) {
    type = SystemContentType(fileName.substr(from));
  }
  return type.empty() ? kDefaultContentType : type;
}
