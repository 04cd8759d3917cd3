#pragma once
// The subcommands of dvr-sim; each takes the words after its name and
// returns the exit code.
#include <string>
#include <vector>

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

int InstallCommand(const std::vector<std::string>& words);
int ServerCommand(const std::vector<std::string>& words);
int VideoDirsCommand(const std::vector<std::string>& words);
int CameraNameCommand(const std::vector<std::string>& words);
int StatusCommand(const std::vector<std::string>& words);
int RecordCommand(const std::vector<std::string>& words);
int ShowCommand(const std::vector<std::string>& words);
