/*
 * Stands in for the DVR application in the registry and on disk. The setters write the server
 * path, the video directory list and the camera names through CreateKey and SetText, and the Find
 * functions read the first two back. The writers produce the status file and finished recordings.
 * Every failing function returns false after filling *error through Failed, so callers chain steps
 * with && and stop at the first failure. DescribeSite reads the same keys and file back into text
 * and does not fail.
 */
#include "sim_site.h"

#include "common/strformat.h"
#include "dvr/dvr_keys.h"
#include "dvr/dvr_paths.h"
#include "platform/errors.h"
#include "platform/file.h"
#include "platform/registry.h"
#include "platform/registry_text.h"

namespace {

// Always returns false, so a caller can return it directly; the message reads "what: system text
// (code)".
bool Failed(const std::string& what, long code, std::string* error) {
  *error = what + ": " + platform::ErrorMessage(code) + StrFormat(" (%ld)", code);
  return false;
}

// Opens or creates the key under the hive; on failure the error names both the hive and the path,
// joined by a backslash.
bool CreateKey(platform::Hive hive, const std::string& path, platform::RegistryKey* key, std::string* error) {
  long result = key->Create(hive, path);
  if (result == platform::kErrSuccess) return true;
  return Failed(StrFormat("cannot create %s\\%s", platform::HiveName(hive), path.c_str()), result, error);
}

bool SetText(platform::RegistryKey& key, const std::string& name, const std::string& text, std::string* error) {
  // Rejects text that would not fit the reader's buffer together with a terminator, which is why
  // the limit printed is one less than the buffer size.
  if (text.size() >= platform::kRegistryTextBuffer) {
    *error = StrFormat("\"%s\" is longer than %u bytes; the agent could not read it", name.c_str(),
                       platform::kRegistryTextBuffer - 1);
    return false;
  }
  long result = key.SetString(name, text);
  // Yields true on success; otherwise Failed fills *error and yields false.
  return result == platform::kErrSuccess || Failed("cannot set " + name, result, error);
}

std::string StatusText(int totalCam, const std::set<int>& on, const std::set<int>& signal) {
  // Builds the status text with CRLF line endings. For totalCam 2, on {1} and an empty signal set,
  // it lists Cam0=0 and Cam1=1 under [OnOff] and Cam0=0 and Cam1=0 under [Signal]. Camera numbers
  // in the sets outside 0 to totalCam-1 are not written.
  std::string text = StrFormat("[System]\r\nTotalCam=%d\r\n[OnOff]\r\n", totalCam);
  for (int i = 0; i < totalCam; ++i) text += StrFormat("Cam%d=%d\r\n", i, on.count(i) ? 1 : 0);
  text += "[Signal]\r\n";
  for (int i = 0; i < totalCam; ++i) text += StrFormat("Cam%d=%d\r\n", i, signal.count(i) ? 1 : 0);
  return text;
}

// Creates or truncates the file and writes the whole content; a failed open or a failed write both
// report the last system error code.
bool WriteWholeFile(const std::string& path, const std::string& content, platform::File::Share share,
                    std::string* error) {
  platform::File file;
  if (!file.Open(path, platform::File::Access::kWrite, platform::File::Disposition::kCreateAlways, share) ||
      !file.Write(content)) {
    return Failed("cannot write " + path, platform::LastErrorCode(), error);
  }
  return true;
}

}  // namespace

bool SetServerPath(const std::string& path, std::string* error) {
  platform::RegistryKey key;
  return CreateKey(platform::Hive::kLocalMachine, kDvrServerKey, &key, error) &&
         SetText(key, kDvrServerValue, path, error);
}

bool SetVideoDirectories(const std::vector<std::string>& dirs, long long count, std::string* error) {
  platform::RegistryKey key;
  if (!CreateKey(platform::Hive::kCurrentUser, kDiskUsageKey, &key, error)) return false;
  // A negative count stores the list's length. With three dirs, count -1 stores 3, while count 5
  // stores 5 although only three path values are written.
  uint32_t total = static_cast<uint32_t>(count >= 0 ? count : static_cast<long long>(dirs.size()));
  long result = key.SetDword(kTotalVideoPathValue, total);
  if (result != platform::kErrSuccess) return Failed("cannot set TOTALVIDEOPATH", result, error);
  // Value names come from the index, starting at 0, in list order.
  for (size_t i = 0; i < dirs.size(); ++i) {
    if (!SetText(key, StrFormat(kVideoPathValueFormat, static_cast<unsigned>(i)), dirs[i], error)) return false;
  }
  return true;
}

bool SetCameraName(int camera, const std::string& name, std::string* error) {
  platform::RegistryKey key;
  return CreateKey(platform::Hive::kCurrentUser, StrFormat(kCameraKeyFormat, camera), &key, error) &&
         SetText(key, kCameraNameValue, name, error);
}

bool FindStatusDirectory(std::string* directory, std::string* error) {
  platform::RegistryKey key;
  std::string server;
  // A failed open keeps its own result, so the read is skipped and the open's error is the one
  // reported.
  long result = key.Open(platform::Hive::kLocalMachine, kDvrServerKey, platform::RegAccess::kRead);
  if (result == platform::kErrSuccess) result = platform::ReadRegistryText(key, kDvrServerValue, &server);
  if (result != platform::kErrSuccess) {
    return Failed("no DVR server path (run \"dvr-sim install\" or \"dvr-sim server\")", result, error);
  }
  *directory = StatusDirectoryOf(server);
  return true;
}

bool FindVideoDirectory(std::string* directory, std::string* error) {
  platform::RegistryKey key;
  long result = key.Open(platform::Hive::kCurrentUser, kDiskUsageKey, platform::RegAccess::kRead);
  if (result == platform::kErrSuccess) result = platform::ReadRegistryText(key, StrFormat(kVideoPathValueFormat, 0u), directory);
  // An empty first directory counts as missing too.
  if (result != platform::kErrSuccess || directory->empty()) {
    return Failed("no video directory (run \"dvr-sim install\" or \"dvr-sim video-dirs\")", result, error);
  }
  return true;
}

bool WriteStatusFile(const std::string& directory, int totalCam, const std::set<int>& on,
                     const std::set<int>& signal, std::string* error) {
  // Shared, so an agent reading at the same moment is never refused.
  return WriteWholeFile(AppendPath(directory, kStatusFileName), StatusText(totalCam, on, signal),
                        platform::File::Share::kShared, error);
}

bool FinishRecording(const std::string& directory, uint32_t number, int camera, const std::string& kind,
                     size_t size, std::string* finalPath, std::string* error) {
  // The directory and its parents are created first, so a recording can go to a directory that
  // does not exist yet.
  if (!platform::CreateDirectories(directory)) {
    return Failed("cannot create " + directory, platform::LastErrorCode(), error);
  }
  // The working name depends only on the camera, so each recording of that camera in the directory
  // reuses it.
  std::string working = AppendPath(directory, StrFormat("dvr-sim-%02d.rec", camera));
  // Starts with a 12-byte RIFF AVI header whose size field stays zero, then pads with zero bytes
  // up to size; a size below 12 cuts the header short.
  std::string content("RIFF\0\0\0\0AVI ", 12);
  content.resize(size, '\0');
  // Opened without sharing, so nothing else opens the working file while it is written.
  if (!WriteWholeFile(working, content, platform::File::Share::kExclusive, error)) return false;
  *finalPath = AppendPath(directory, StrFormat("%010u_%02d_%s.avi", number, camera, kind.c_str()));
  if (!platform::ReplaceFile(working, *finalPath)) {
    // The error code is taken before DeleteFile, which could change the last error.
    long code = platform::LastErrorCode();
    platform::DeleteFile(working);
    return Failed("cannot rename to " + *finalPath, code, error);
  }
  return true;
}

// Never fails: a missing server path, status file, video key or camera name either becomes a line
// of text or is left out.
std::string DescribeSite() {
  std::string text = StrFormat("registry root: %s\n", platform::RegistryRoot().c_str());
  std::string statusDir, error;
  if (FindStatusDirectory(&statusDir, &error)) {
    text += StrFormat("status directory: %s\n", statusDir.c_str());
    std::string content;
    if (platform::ReadWholeFile(AppendPath(statusDir, kStatusFileName), &content)) {
      text += StrFormat("%s:\n%s\n", kStatusFileName, content.c_str());
    } else {
      text += StrFormat("%s: not there\n", kStatusFileName);
    }
  } else {
    text += error + "\n";
  }
  platform::RegistryKey disk;
  if (disk.Open(platform::Hive::kCurrentUser, kDiskUsageKey, platform::RegAccess::kRead) == platform::kErrSuccess) {
    uint32_t total = 0;
    // size goes in as the buffer's byte count for QueryValue.
    uint32_t size = sizeof total;
    uint32_t type = 0;
    if (disk.QueryValue(kTotalVideoPathValue, &type, &total, &size) == platform::kErrSuccess) {
      text += StrFormat("TOTALVIDEOPATH: %u\n", total);
    }
    // Also looks at two value slots past the maximum, so extra stored paths show as well; absent
    // slots are skipped.
    for (unsigned i = 0; i < static_cast<unsigned>(kMaxVideoDirectories) + 2; ++i) {
      std::string path;
      if (platform::ReadRegistryText(disk, StrFormat(kVideoPathValueFormat, i), &path) == platform::kErrSuccess) {
        text += StrFormat("VIDEOPATH%u: %s\n", i, path.c_str());
      }
    }
  } else {
    text += "no video directories\n";
  }
  // Cameras whose key or name cannot be read are left out.
  for (int camera = 0; camera < kCameraCount; ++camera) {
    platform::RegistryKey key;
    std::string name;
    if (key.Open(platform::Hive::kCurrentUser, StrFormat(kCameraKeyFormat, camera), platform::RegAccess::kRead) ==
            platform::kErrSuccess &&
        platform::ReadRegistryText(key, kCameraNameValue, &name) == platform::kErrSuccess) {
      text += StrFormat("camera %d: %s\n", camera, name.c_str());
    }
  }
  return text;
}
