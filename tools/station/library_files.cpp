/*
 * Derives every library file name from the executable's path. For /opt/s/station run from /home/u,
 * the download is /home/u/station.new.
 */
#include "library_files.h"

#include "platform/paths.h"

LibraryFiles LibraryFilesOfThisHost() {
  const std::string executable = platform::ExecutablePath();
  const std::string baseName = platform::FileNameOf(platform::RemoveExtension(executable));
  LibraryFiles files;
  files.library = platform::RemoveExtension(executable) + platform::kLibraryExtension;
  files.previous = files.library + ".old";
  files.download = platform::WithTrailingSeparator(platform::CurrentDirectory()) + baseName + ".new";
  files.rejected = files.download + ".rejected";
  return files;
}
