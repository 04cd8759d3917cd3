#pragma once
// The camera names section of the report, read from the DVR's settings.
#include "platform/file.h"

// Appends "<CAMERANAME%d>%s</CAMERANAME%d>" for each camera whose name in the
// DVR's settings differs, other than in letter case, from the last one
// reported since the library was loaded, and remembers it. Cameras without
// a key, or with an empty or unreadable name, are skipped. A name whose
// element cannot be written is logged and stays unreported.
void WriteChangedCameraNames(platform::File& reportFile);

// Settles the names written since the last call: kept as reported when the
// report reached the server, else forgotten again. True when a name must be
// written again (the report did not arrive, or a name could not be written
// into it), so the caller reads the names at its next report.
bool SettleCameraNames(bool delivered);

// Forgets every reported name, as if the library had just been loaded.
// Tests only: the agent keeps the names for the life of the process.
void ClearCameraNameCache();
