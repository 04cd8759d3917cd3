/*
 * Runs parse_message.py under the system Python on a message file. It turns each key=value line of
 * the script's output into a field and reads each part's decoded payload from the part<i>.bin
 * files the script writes into a temporary directory.
 */
#include "mail_reader.h"

#include <sstream>

#include "server_process.h"
#include "temp_dir.h"

ReadMail ReadMailFile(const std::string& path) {
  TempDir payloadDir;
  int status = 0;
  // Both paths reach the shell inside single quotes.
  const std::string output =
      RunCommand(std::string(kSystemPython) + " '" TRELLANE_SOURCE_DIR "/tests/mail/parse_message.py' '" +
                     ServerPath(path) + "' '" + ServerPath(payloadDir.path()) + "'",
                 &status);
  ReadMail mail;
  if (status != 0) {
    mail.errors = output;
    // A nonzero exit leaves parsed false and keeps the script's output as errors.
    return mail;
  }
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t equals = line.find('=');
    // Lines without '=' are skipped; a repeated key keeps its last value.
    if (equals != std::string::npos) mail.fields[line.substr(0, equals)] = line.substr(equals + 1);
  }
  // The parts field says how many payload files to read, starting from part0.bin.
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
