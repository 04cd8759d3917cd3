// dvr-sim: plays the DVR application beside the agent, for tests, the demo
// site and support. It changes only what the agent reads of the DVR.
#include <cstdio>
#include <string>
#include <vector>

#include "sim_commands.h"

namespace {

// Printed to stdout when help is asked for and to stderr when the command is missing; the command
// names listed here are the ones the dispatch below accepts.
const char kHelp[] =
    "usage: dvr-sim COMMAND [ARGUMENTS]\n"
    "\n"
    "Plays the DVR application for the agent: its registry settings, its status\n"
    "file and its finished recordings. The registry is the one the agent uses:\n"
    "$TRELLANE_REGISTRY_DIR, or the machine's default registry root.\n"
    "\n"
    "commands:\n"
    "  install DIR [--cameras N] [--video-dirs K] [--name CAMERA=NAME]...\n"
    "      Lays out a DVR in DIR: the server program path DIR/Server, the status\n"
    "      directory DIR/Status with SysStatus.txt (all N cameras on and with a\n"
    "      signal; N is 4 unless given), the video directories DIR/Video0 to\n"
    "      DIR/Video<K-1> (K is 1 unless given), and camera names \"Camera 1\"...\n"
    "  server PATH\n"
    "      Sets the DVR's server program path; its status directory is the\n"
    "      directory \"Status\" beside it.\n"
    "  video-dirs [DIR...] [--count N] [--no-create]\n"
    "      Sets the list of video directories (creating missing ones unless\n"
    "      --no-create). --count stores N as the number of directories instead\n"
    "      of the list's length.\n"
    "  camera-name CAMERA NAME\n"
    "      Names camera 0 to 15.\n"
    "  status --total N [--on CAMERAS] [--signal CAMERAS] [--dir DIR]\n"
    "      Writes SysStatus.txt in the status directory (or DIR): N cameras,\n"
    "      CAMERAS switched on or receiving a signal. CAMERAS is a list such as\n"
    "      0,2,5 or \"all\" or \"none\" (the default).\n"
    "  record --camera C [--kind KIND] [--number N] [--dir DIR] [--subdir SUB]\n"
    "         [--size BYTES]\n"
    "      Finishes a recording: writes a working file in the first video\n"
    "      directory (or DIR, or its subdirectory SUB), then renames it to\n"
    "      NNNNNNNNNN_CC_KIND.avi. KIND is NORM unless given (MDET marks motion\n"
    "      detection); N is the current time in seconds since 1970 unless given.\n"
    "      Prints the recording's path.\n"
    "  show\n"
    "      Prints the DVR's settings and status file.\n"
    "\n"
    "exit status: 0 done, 1 failed, 2 wrong usage\n";

}  // namespace

int main(int argc, char** argv) {
  // With no command there is nothing to run, so help goes to stderr as a usage error.
  if (argc < 2) {
    std::fputs(kHelp, stderr);
    return kExitUsage;
  }
  std::string command = argv[1];
  // Everything after the command is handed unparsed to that command, which checks its own options
  // and positional words.
  std::vector<std::string> words(argv + 2, argv + argc);
  // Help given as the command itself goes to stdout with a success status.
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kHelp, stdout);
    return kExitOk;
  }
  // A --help or -h anywhere after the command prints help and runs nothing, so "dvr-sim record
  // --help" changes no files; this is checked before any command parses the words.
  for (const std::string& word : words) {
    if (word == "--help" || word == "-h") {
      std::fputs(kHelp, stdout);
      return kExitOk;
    }
  }
  // Each command returns its own exit status for success, wrong usage or failure.
  if (command == "install") return InstallCommand(words);
  if (command == "server") return ServerCommand(words);
  if (command == "video-dirs") return VideoDirsCommand(words);
  if (command == "camera-name") return CameraNameCommand(words);
  if (command == "status") return StatusCommand(words);
  if (command == "record") return RecordCommand(words);
  if (command == "show") return ShowCommand(words);
  // Command names match exactly and case-sensitively; anything else is a usage error.
  std::fprintf(stderr, "dvr-sim: unknown command \"%s\" (see dvr-sim --help)\n", command.c_str());
  return kExitUsage;
}
