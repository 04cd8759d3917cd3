#include "mail_reader.h"

#include <sys/wait.h>

#include <cstdio>
#include <sstream>

#include "server_process.h"
#include "temp_dir.h"

std::string RunCommand(const std::string& commandLine, int* status) {
  std::string output;
  FILE* pipe = popen((commandLine + " 2>&1").c_str(), "r");
  if (pipe == nullptr) {
    *status = -1;
    return output;
  }
  char buffer[4096];
  size_t count;
  while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, count);
  const int result = pclose(pipe);
  *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
  return output;
}

ReadMail ReadMailFile(const std::string& path) {
  TempDir payloadDir;
  int status = 0;
  const std::string output =
      RunCommand(std::string(kSystemPython) + " '" TRELLANE_SOURCE_DIR "/tests/mail/parse_message.py' '" +
                     path + "' '" + payloadDir.path() + "'",
                 &status);
  ReadMail mail;
  if (status != 0) {
    mail.errors = output;
    return mail;
  }
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t equals = line.find('=');
    if (equals != std::string::npos) mail.fields[line.substr(0, equals)] = line.substr(equals + 1);
  }
  const int parts = std::stoi(mail.fields["parts"]);
  for (int i = 0; i < parts; ++i) {
    mail.payloads.push_back(ReadFileText(payloadDir.File("part" + std::to_string(i) + ".bin")));
  }
  mail.parsed = true;
  return mail;
}

ReadMail ReadMailText(const std::string& text) {
  TempDir dir;
  WriteFileText(dir.File("message.eml"), text);
  return ReadMailFile(dir.File("message.eml"));
}
