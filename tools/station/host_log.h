#pragma once
// What the host has to say goes to its standard error, one line each,
// prefixed with the program's name.
#include <string>

void HostLog(const std::string& text);
