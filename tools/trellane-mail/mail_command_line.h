#pragma once
// trellane-mail --to ADDRESS --from ADDRESS [--subject TEXT] [--message TEXT] FILE
#include <string>
#include <vector>

struct MailCommandLine {
  bool help = false;
  std::string to;
  std::string from;
  std::string subject;
  std::string message;
  std::string file;
};

extern const char kMailUsage[];

// False with *error set when the arguments (without the program name)
// cannot be understood.
bool ParseMailCommandLine(const std::vector<std::string>& args, MailCommandLine* line,
                          std::string* error);
