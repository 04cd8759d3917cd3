#pragma once
// The reg tool's operations; each returns the process exit code.
#include <iosfwd>

#include "reg_command_line.h"

int RunRegCommand(const RegCommand& command, std::ostream& out, std::ostream& err);
