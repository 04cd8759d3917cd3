#pragma once
// Per camera, the latest finished recording and the number last written into
// a report. The tables are shared by the whole process and start at 0; one
// lock covers a recording's number and motion mark together, so a report
// never pairs the number of one file with the mark of another.
#include "dvr/video_file_name.h"
#include "platform/file.h"

void RecordVideoFile(const VideoFileName& file);

// Records a recording found by looking into a directory rather than seen
// being finished: only one newer than the camera's latest and last reported
// number counts, since a file found may be an old one moved about.
void RecordFoundVideoFile(const VideoFileName& file);

// Appends, for each camera whose latest number differs from the one last
// reported, "<KVCAMERA%d> %010u </KVCAMERA%d>" and, for a motion recording,
// "<KVMDET%d> MDET </KVMDET%d>". False when a write failed: that camera and
// the ones after it count as not reported.
bool WriteVideoElements(platform::File& reportFile);

// Settles the numbers written since the last call: kept as reported when the
// report reached the server, else written again by the next report (with the
// camera's latest recording then).
void SettleVideoElements(bool delivered);
