#pragma once
// What the host has to say goes to its standard error, one line each,
// prefixed with the program's name; without a standard error (a desktop
// host started at logon), to <host>-host.log beside the executable.
#include <string>

void HostLog(const std::string& text);
