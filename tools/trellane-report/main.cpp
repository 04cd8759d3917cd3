// trellane-report encrypt FILE | decrypt FILE [OUT] | show FILE
#include <cstdio>
#include <string>

#include "report_commands.h"

namespace {

// Exit 2 marks a bad command line, apart from the exit 1 the commands return on failure.
constexpr int kUsageError = 2;

int Usage() {
  std::fputs(
      "usage: trellane-report encrypt FILE       encrypt a report in place, as the agent does\n"
      "       trellane-report decrypt FILE [OUT]  decrypt a report (in place without OUT)\n"
      "       trellane-report show FILE           print a report, plain or encrypted,\n"
      "                                           one element per line\n",
      stderr);
  return kUsageError;
}

}  // namespace

int main(int argc, char** argv) {
  // Fewer than three arguments means the command or the file is missing.
  if (argc < 3) return Usage();
  const std::string command = argv[1];
  const std::string path = argv[2];
  if (command == "encrypt" && argc == 3) return EncryptCommand(path);
  if (command == "decrypt" && (argc == 3 || argc == 4)) {
    // An empty output path tells DecryptCommand to write back over the input.
    return DecryptCommand(path, argc == 4 ? argv[3] : std::string());
  }
  if (command == "show" && argc == 3) return ShowCommand(path);
  // A known command with the wrong number of arguments also ends here, e.g. "encrypt a b".
  return Usage();
}
