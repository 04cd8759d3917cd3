#include "library_install.h"

#include "host_log.h"
#include "platform/errors.h"
#include "platform/file.h"

namespace {

std::string LastError() { return platform::ErrorMessage(platform::LastErrorCode()); }

bool UndoInstall(const LibraryFiles& files, const std::string& reason) {
  if (!platform::ReplaceFile(files.previous, files.library)) {
    HostLog("the new library " + files.library + " does not load (" + reason + "), and the previous one, " +
            files.previous + ", cannot be put back: " + LastError());
    return false;
  }
  // A download left in place would be installed again at every start.
  if (platform::FileExists(files.download) && !platform::ReplaceFile(files.download, files.rejected) &&
      !platform::DeleteFile(files.download)) {
    HostLog("the new library did not load (" + reason + "), and the download " + files.download +
            " can be neither set aside nor removed: " + LastError());
    return false;
  }
  HostLog("the new library did not load (" + reason + "); the previous library is back in place, and the download is kept as " +
          files.rejected);
  return true;
}

}  // namespace

bool StageInstall(const LibraryFiles& files, std::string* error) {
  std::string newLibrary;
  std::string oldLibrary;
  if (!platform::FileExists(files.download)) {
    *error = "there is no " + files.download;
    return false;
  }
  if (!platform::ReadWholeFile(files.download, &newLibrary) || !platform::ReadWholeFile(files.library, &oldLibrary)) {
    *error = "cannot read the libraries: " + LastError();
    return false;
  }
  // Both writes replace their file in one rename, so at every moment a whole
  // library stands under the library's name.
  if (!platform::WriteFileAtomically(files.previous, oldLibrary)) {
    *error = "cannot keep the old library as " + files.previous + ": " + LastError();
    return false;
  }
  if (!platform::WriteFileAtomically(files.library, newLibrary)) {
    *error = "cannot write " + files.library + ": " + LastError();
    platform::DeleteFile(files.previous);
    return false;
  }
  return true;
}

namespace {

// A download that no run installed (the run ended for another reason first,
// or the install failed) would otherwise stay forever: the version check never
// replaces an existing download. The download only ever appears whole, by a
// rename, so one that is present is complete.
void StageDownloadLeftFromAnEarlierRun(const LibraryFiles& files) {
  if (platform::FileExists(files.previous) || !platform::FileExists(files.download)) return;
  std::string error;
  if (!StageInstall(files, &error)) {
    HostLog("a new version is waiting but cannot be installed (" + error + "); running the current one");
    return;
  }
  HostLog("installing " + files.download + ", left from an earlier run, as " + files.library);
}

}  // namespace

LoadResult LoadAgentLibrary(const LibraryFiles& files, AgentLibrary* agent) {
  StageDownloadLeftFromAnEarlierRun(files);
  const bool pending = platform::FileExists(files.previous);
  if (agent->Load(files.library)) {
    if (pending) {
      platform::DeleteFile(files.previous);
      platform::DeleteFile(files.download);
      HostLog("installed the new library " + files.library);
    }
    return LoadResult::kLoaded;
  }
  if (!pending) {
    HostLog("cannot load " + files.library + ": " + agent->Error());
    return LoadResult::kFailed;
  }
  // The failed candidate may still be mapped in this process under the
  // library's name, so the restored file is loaded by a fresh start.
  return UndoInstall(files, agent->Error()) ? LoadResult::kRestartNeeded : LoadResult::kFailed;
}
