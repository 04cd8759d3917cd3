/*
 * Parses trellane-mail's arguments into MailCommandLine. Options are matched through a table of
 * field pointers, and every other argument collects as a file. The required fields and the single
 * file are checked after the loop.
 */
#include "mail_command_line.h"

#include <string_view>

const char kMailUsage[] =
    "usage: trellane-mail --to ADDRESS --from ADDRESS [--subject TEXT] [--message TEXT] FILE\n"
    "Sends FILE as an attachment through the SMTP server, login and password\n"
    "stored in the settings (Setup SMTP), the way Send Mail does.\n"
    "Exit status: 0 sent, 1 not delivered (the failed step and reply code are\n"
    "printed) or sent without FILE because it could not be read, 2 a usage\n"
    "error or a FILE that does not exist.\n";

namespace {

// Pairs an option name with the MailCommandLine member it fills, so one code path sets any option.
struct Option {
  const char* name;
  std::string MailCommandLine::*field;
};

constexpr Option kOptions[] = {
    {"--to", &MailCommandLine::to},
    {"--from", &MailCommandLine::from},
    {"--subject", &MailCommandLine::subject},
    {"--message", &MailCommandLine::message},
};

const Option* FindOption(std::string_view name) {
  for (const Option& option : kOptions) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

}  // namespace

bool ParseMailCommandLine(const std::vector<std::string>& args, MailCommandLine* line,
                          std::string* error) {
  std::vector<std::string> files;
  std::vector<std::string> seen;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Arguments after "--", a lone "-", and anything not starting with '-' count as files.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // Help returns at once, before the required-field and file checks.
    if (arg == "-h" || arg == "--help") {
      line->help = true;
      return true;
    }
    // --name VALUE or --name=VALUE
    const size_t equals = arg.find('=');
    // Without '=', npos makes the name the whole argument.
    const std::string name = arg.substr(0, equals);
    const Option* option = FindOption(name);
    if (option == nullptr) {
      *error = "unknown option " + name;
      return false;
    }
    // Each option may appear once; a repeat is an error rather than an override.
    for (const std::string& earlier : seen) {
      if (earlier == name) {
        *error = name + " is given twice";
        return false;
      }
    }
    seen.push_back(name);
    if (equals != std::string::npos) {
      line->*(option->field) = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      // The next argument is taken as the value even when it begins with '-'.
      line->*(option->field) = args[++i];
    } else {
      *error = name + " needs a value";
      return false;
    }
  }
  // An empty value, as from "--to=", fails here the same as a missing option.
  if (line->to.empty() || line->from.empty()) {
    *error = "both --to ADDRESS and --from ADDRESS are required";
    return false;
  }
  if (files.size() != 1) {
    *error = files.empty() ? "no FILE to send" : "only one FILE can be sent";
    return false;
  }
  line->file = files.front();
  return true;
}
