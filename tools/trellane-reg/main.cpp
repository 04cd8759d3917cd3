// trellane-reg: reads and changes the registry that Trellane, the database
// agent and the DVR keep their settings in, with reg.exe's verbs and switches.
#include <iostream>

#include "platform/registry.h"
#include "reg_command_line.h"
#include "reg_commands.h"

namespace {

// Writes to whichever stream main passes in, so the same text serves both the help request and the
// error paths; the default root is filled in from platform::kDefaultRegistryRoot.
void PrintUsage(std::ostream& out) {
  out << "Usage:\n"
         "  trellane-reg query KEY [/v NAME | /ve] [/s]\n"
         "  trellane-reg add KEY [/v NAME | /ve] [/t REG_SZ|REG_DWORD|REG_BINARY] [/d DATA] [/f]\n"
         "  trellane-reg delete KEY [/v NAME | /ve] /f\n"
         "  trellane-reg import FILE.reg\n"
         "  trellane-reg export KEY FILE.reg\n"
         "KEY begins with HKLM, HKCU, HKCR or their long names (HKEY_LOCAL_MACHINE, ...).\n"
         "The registry lives in $TRELLANE_REGISTRY_DIR, by default "
      << platform::kDefaultRegistryRoot << ".\n";
}

}  // namespace

int main(int argc, char** argv) {
  // Drops argv[0], so args[0] is the verb or a help switch.
  std::vector<std::string> args(argv + 1, argv + argc);
  // A bare call counts as an error: usage goes to stderr with exit 1, while an explicit /?, --help
  // or -h prints to stdout and exits 0.
  if (args.empty() || args[0] == "/?" || args[0] == "--help" || args[0] == "-h") {
    PrintUsage(args.empty() ? std::cerr : std::cout);
    return args.empty() ? 1 : 0;
  }
  RegCommand command;
  std::string error;
  // A parse failure prints the reason and then the usage text, both on stderr.
  if (!ParseRegCommand(args, &command, &error)) {
    std::cerr << "ERROR: " << error << "\n";
    PrintUsage(std::cerr);
    return 1;
  }
  // The exit code is whatever the chosen operation returns.
  return RunRegCommand(command, std::cout, std::cerr);
}
