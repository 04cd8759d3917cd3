#pragma once
// What the DVR application does that the agent sees: its registry settings,
// its status file and its finished recordings.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

// Each returns false with a message in *error.
bool SetServerPath(const std::string& path, std::string* error);
// Stores the list; count, when not negative, is stored as the number of
// directories instead of the list's length.
bool SetVideoDirectories(const std::vector<std::string>& dirs, long long count, std::string* error);
bool SetCameraName(int camera, const std::string& name, std::string* error);

// The status directory that the server path leads to.
bool FindStatusDirectory(std::string* directory, std::string* error);
// The first video directory of the stored list.
bool FindVideoDirectory(std::string* directory, std::string* error);

// Writes SysStatus.txt in place, as the DVR does, in one write.
bool WriteStatusFile(const std::string& directory, int totalCam, const std::set<int>& on,
                     const std::set<int>& signal, std::string* error);
// Writes a recording under a working name in the directory, then renames it
// to number_camera_kind.avi. *finalPath is where it ended up.
bool FinishRecording(const std::string& directory, uint32_t number, int camera, const std::string& kind,
                     size_t size, std::string* finalPath, std::string* error);

// The DVR's settings and status as text, for people.
std::string DescribeSite();
