#pragma once
// Installing a downloaded library safely: the old file is kept until the new
// one has loaded with all three entry points, and is put back otherwise.
#include <string>

#include "agent_library.h"
#include "library_files.h"

// Puts the download in place of the library and keeps the old library as
// files.previous; the install is then pending until LoadAgentLibrary has
// loaded the new file. False with *error, and nothing changed, when there is
// no download or it cannot be put in place.
bool StageInstall(const LibraryFiles& files, std::string* error);

enum class LoadResult {
  kLoaded,
  kRestartNeeded,  // a failed install was undone; the old library must load in a fresh process
  kFailed,
};

// Loads the library. A download waiting from an earlier run is staged first,
// unless an install is already pending. A pending install is completed when
// the new file loads, or undone when it does not: the old file is put back,
// the download is set aside as files.rejected, and the reason is logged.
LoadResult LoadAgentLibrary(const LibraryFiles& files, AgentLibrary* agent);
