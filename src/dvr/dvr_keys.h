#pragma once
// Where the DVR application keeps what the agent reads of it: its registry
// keys and values, and the status file beside its server program.

// HKEY_LOCAL_MACHINE: the path of the DVR's server program.
constexpr const char kDvrServerKey[] = "SOFTWARE\\Kestrivo DVR";
constexpr const char kDvrServerValue[] = "Server";
// The status directory sits beside the server program and holds the file.
constexpr const char kStatusDirectoryName[] = "Status";
constexpr const char kStatusFileName[] = "SysStatus.txt";

// HKEY_CURRENT_USER: the DVR's own settings, watched as a whole.
constexpr const char kDvrSettingsKey[] = "SOFTWARE\\Quintrel\\Nolvar";
constexpr const char kDiskUsageKey[] = "SOFTWARE\\Quintrel\\Nolvar\\DISK_USAGE";
constexpr const char kTotalVideoPathValue[] = "TOTALVIDEOPATH";
constexpr const char kVideoPathValueFormat[] = "VIDEOPATH%u";
// Used when the DVR has never stored its list of video directories.
constexpr const char kDefaultVideoDirectory[] = "D:\\Video";
constexpr const char kCameraKeyFormat[] = "SOFTWARE\\Quintrel\\Nolvar\\Camera %d";
constexpr const char kCameraNameValue[] = "Camera ID";

// The DVR numbers its cameras 0 to 15 and keeps at most 10 video directories.
constexpr int kCameraCount = 16;
constexpr int kMaxVideoDirectories = 10;
