/*
 * Derives the update base name from the running executable's path.
 */
#include "update/update_files.h"

#include "platform/paths.h"

std::string UpdateBaseName() { return platform::FileNameOf(platform::RemoveExtension(platform::ExecutablePath())); }
