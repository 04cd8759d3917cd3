#pragma once
// The agent's string table: message texts by resource id.
#include <string>

constexpr unsigned kIdsSocketsInitFailed = 101;
constexpr unsigned kIdsVersion = 1000;
constexpr unsigned kIdsTitle = 1001;
constexpr unsigned kIdsStarted = 1002;
constexpr unsigned kIdsExited = 1003;
constexpr unsigned kIdsInvalidLogin = 1004;
constexpr unsigned kIdsUploadFailed = 1005;
constexpr unsigned kIdsSendDataError = 1007;
constexpr unsigned kIdsClearLogQuestion = 1008;

// False when there is no string with that id.
bool LoadStringResource(unsigned id, std::string* text);
