/*
 * Runs each dvr-sim command: the words go through SimArgs, Accept rejects bad options and wrong
 * word counts, and the command then writes the DVR's settings, status file or recording through
 * the site functions. Usage problems end with kExitUsage and failed writes with kExitFailed, both
 * with a message on stderr.
 */
#include "sim_commands.h"

#include <cstdio>
#include <ctime>
#include <filesystem>

#include "common/strformat.h"
#include "dvr/dvr_keys.h"
#include "platform/file.h"
#include "sim_args.h"
#include "sim_site.h"

namespace {

int UsageError(const std::string& message) {
  std::fprintf(stderr, "dvr-sim: %s (see dvr-sim --help)\n", message.c_str());
  return kExitUsage;
}

int Failure(const std::string& message) {
  std::fprintf(stderr, "dvr-sim: %s\n", message.c_str());
  return kExitFailed;
}

// Checks the options and the number of positional words.
bool Accept(const SimArgs& args, const std::set<std::string>& known, size_t minWords, size_t maxWords, int* exit) {
  std::string problem = args.error();
  // Problems are checked in order (parse error, unknown option, word count), and only the first
  // one found is reported, naming just the first unknown option.
  if (problem.empty() && !args.Unknown(known).empty()) problem = "unknown option " + args.Unknown(known)[0];
  if (problem.empty() && (args.positional().size() < minWords || args.positional().size() > maxWords)) {
    problem = "wrong number of arguments";
  }
  if (problem.empty()) return true;
  *exit = UsageError(problem);
  return false;
}

std::string Absolute(const std::string& path) {
  std::error_code ignored;
  // When the path cannot be made absolute the result is empty and the path is used as given;
  // otherwise "." and ".." are folded out.
  std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
  return absolute.empty() ? path : absolute.lexically_normal().string();
}

// "2=Front Door" gives camera 2 named "Front Door"; a missing "=" or a camera outside 0 to
// kCameraCount-1 fails, while an empty name is accepted.
bool ParseNamedCamera(const std::string& text, int* camera, std::string* name) {
  size_t equals = text.find('=');
  long long number = 0;
  if (equals == std::string::npos || !ParseNumber(text.substr(0, equals), 0, kCameraCount - 1, &number)) return false;
  *camera = static_cast<int>(number);
  *name = text.substr(equals + 1);
  return true;
}

}  // namespace

// Creates the video and status directories first, then writes the server path, the video list, a
// status file with every camera on and with a signal, and the names; a failure stops at that step
// and keeps what was already written.
int InstallCommand(const std::vector<std::string>& words) {
  SimArgs args(words, {});
  int exit = kExitOk;
  if (!Accept(args, {"cameras", "video-dirs", "name"}, 1, 1, &exit)) return exit;
  long long cameras = 4, videoDirs = 1;
  if (!ParseNumber(args.Get("cameras", "4"), 0, kCameraCount, &cameras)) return UsageError("--cameras takes 0 to 16");
  if (!ParseNumber(args.Get("video-dirs", "1"), 0, kMaxVideoDirectories, &videoDirs)) {
    return UsageError("--video-dirs takes 0 to 10");
  }
  std::string root = Absolute(args.positional()[0]);
  std::string statusDir = root + "/" + kStatusDirectoryName;
  std::vector<std::string> dirs;
  // With the defaults, dirs holds only root/Video0.
  for (long long i = 0; i < videoDirs; ++i) dirs.push_back(root + "/Video" + std::to_string(i));
  std::string error;
  for (const std::string& dir : dirs) {
    if (!platform::CreateDirectories(dir)) return Failure("cannot create " + dir);
  }
  if (!platform::CreateDirectories(statusDir)) return Failure("cannot create " + statusDir);
  std::set<int> all;
  ParseCameraList("all", static_cast<int>(cameras), &all);
  // -1 is the same count that video-dirs passes when --count is absent.
  if (!SetServerPath(root + "/Server", &error) || !SetVideoDirectories(dirs, -1, &error) ||
      !WriteStatusFile(statusDir, static_cast<int>(cameras), all, all, &error)) {
    return Failure(error);
  }
  std::map<int, std::string> names;
  // Default names count from 1, so camera 0 is "Camera 1"; a --name entry replaces one, may name a
  // camera beyond --cameras, and the last entry for a camera wins.
  for (int i = 0; i < cameras; ++i) names[i] = StrFormat("Camera %d", i + 1);
  for (const std::string& named : args.GetAll("name")) {
    int camera = 0;
    std::string name;
    if (!ParseNamedCamera(named, &camera, &name)) return UsageError("--name takes CAMERA=NAME");
    names[camera] = name;
  }
  for (const auto& [camera, name] : names) {
    if (!SetCameraName(camera, name, &error)) return Failure(error);
  }
  std::printf("DVR installed in %s: %lld cameras, status in %s, %lld video directories\n", root.c_str(), cameras,
              statusDir.c_str(), videoDirs);
  return kExitOk;
}

int ServerCommand(const std::vector<std::string>& words) {
  SimArgs args(words, {});
  int exit = kExitOk;
  if (!Accept(args, {}, 1, 1, &exit)) return exit;
  std::string error;
  return SetServerPath(Absolute(args.positional()[0]), &error) ? kExitOk : Failure(error);
}

int VideoDirsCommand(const std::vector<std::string>& words) {
  SimArgs args(words, {"no-create"});
  int exit = kExitOk;
  if (!Accept(args, {"count", "no-create"}, 0, 1000, &exit)) return exit;
  long long count = -1;
  // Without --count, -1 goes to the settings; with it, the number may be up to 0xFFFFFFFF.
  if (args.Has("count") && !ParseNumber(args.Get("count"), 0, 0xFFFFFFFFLL, &count)) {
    return UsageError("--count takes a number");
  }
  std::vector<std::string> dirs;
  for (const std::string& dir : args.positional()) {
    dirs.push_back(Absolute(dir));
    // A directory that cannot be created ends the command, with earlier ones already made and the
    // setting unchanged.
    if (!args.Has("no-create") && !platform::CreateDirectories(dirs.back())) {
      return Failure("cannot create " + dirs.back());
    }
  }
  std::string error;
  return SetVideoDirectories(dirs, count, &error) ? kExitOk : Failure(error);
}

int CameraNameCommand(const std::vector<std::string>& words) {
  SimArgs args(words, {});
  int exit = kExitOk;
  if (!Accept(args, {}, 2, 2, &exit)) return exit;
  long long camera = 0;
  if (!ParseNumber(args.positional()[0], 0, kCameraCount - 1, &camera)) return UsageError("cameras are 0 to 15");
  std::string error;
  return SetCameraName(static_cast<int>(camera), args.positional()[1], &error) ? kExitOk : Failure(error);
}

int StatusCommand(const std::vector<std::string>& words) {
  SimArgs args(words, {});
  int exit = kExitOk;
  if (!Accept(args, {"total", "on", "signal", "dir"}, 0, 0, &exit)) return exit;
  long long total = 0;
  // --total has no default: a missing one reads as empty text and fails.
  if (!ParseNumber(args.Get("total"), 0, 99, &total)) return UsageError("--total takes 0 to 99");
  std::set<int> on, signal;
  // Listed cameras are not limited by total, so "--total 2 --on 5" is accepted.
  if (!ParseCameraList(args.Get("on", "none"), static_cast<int>(total), &on) ||
      !ParseCameraList(args.Get("signal", "none"), static_cast<int>(total), &signal)) {
    return UsageError("--on and --signal take camera numbers like 0,2,5, or all, or none");
  }
  std::string directory = args.Get("dir"), error;
  // Without --dir, FindStatusDirectory must supply the directory or the command fails.
  if (directory.empty() && !FindStatusDirectory(&directory, &error)) return Failure(error);
  if (!WriteStatusFile(directory, static_cast<int>(total), on, signal, &error)) return Failure(error);
  return kExitOk;
}

int RecordCommand(const std::vector<std::string>& words) {
  SimArgs args(words, {});
  int exit = kExitOk;
  if (!Accept(args, {"camera", "kind", "number", "dir", "subdir", "size"}, 0, 0, &exit)) return exit;
  // --number defaults to the current time and --size to 1024 bytes; --camera must be given.
  long long camera = 0, number = static_cast<long long>(std::time(nullptr)), size = 1024;
  if (!ParseNumber(args.Get("camera"), 0, 99, &camera)) return UsageError("--camera takes 0 to 99");
  if (args.Has("number") && !ParseNumber(args.Get("number"), 0, 0xFFFFFFFFLL, &number)) {
    return UsageError("--number takes 0 to 4294967295");
  }
  if (!ParseNumber(args.Get("size", "1024"), 0, 1LL << 30, &size)) return UsageError("--size takes bytes");
  std::string kind = args.Get("kind", "NORM");
  // A dot or slash in the kind could add an extension or a directory to the recording's name, so
  // it is refused.
  if (kind.empty() || kind.find_first_of("./\\") != std::string::npos) {
    return UsageError("--kind takes a word like MDET");
  }
  std::string directory = args.Get("dir"), error;
  if (directory.empty() && !FindVideoDirectory(&directory, &error)) return Failure(error);
  // The subdirectory is joined to the chosen directory as given.
  if (args.Has("subdir")) directory += "/" + args.Get("subdir");
  std::string finalPath;
  // The range checks above keep number within uint32_t and size within 1 GiB before these casts.
  if (!FinishRecording(directory, static_cast<uint32_t>(number), static_cast<int>(camera), kind,
                       static_cast<size_t>(size), &finalPath, &error)) {
    return Failure(error);
  }
  std::printf("%s\n", finalPath.c_str());
  return kExitOk;
}

int ShowCommand(const std::vector<std::string>& words) {
  SimArgs args(words, {});
  int exit = kExitOk;
  if (!Accept(args, {}, 0, 0, &exit)) return exit;
  std::fputs(DescribeSite().c_str(), stdout);
  return kExitOk;
}
