/*
 * Holds the agent's message texts in a fixed table and finds one by id with a linear scan; the
 * upload-failure text has the default server host and domain joined in at compile time by
 * string-literal concatenation.
 */
#include "config/string_resources.h"

#include "config/server_defaults.h"

namespace {

struct StringResource {
  unsigned id;
  const char* text;
};

constexpr const char kUploadFailedText[] =
    "Unable to upload data to " TRELLANE_DEFAULT_SERVER_HOST ".\n"
    "If Vududizir server at " TRELLANE_DEFAULT_SERVER_DOMAIN " is operational,\n"
    "please verify the followings:\n"
    "1. The machine has access to the internet.\n"
    "2. The FTP port is not blocked.\n"
    "3. The User ID and Password are correct.";

// Ids must match the kIds constants in the header; the first entry with a matching id wins, and %1
// marks where an insert goes.
const StringResource kStringTable[] = {
    {101, "Windows sockets initialization failed."},
    {1000, "Version %1"},
    {1001, "Trellane %1"},
    {1002, "Trellane started."},
    {1003, "Trellane exited."},
    {1004, "Invalid User ID or Password to Vududizir server."},
    {1005, kUploadFailedText},
    {1006, "Both Recipient and Sender are required."},
    {1007, "Send Data Error: %1"},
    {1008, "Do you want to clear diagnostic log?"},
};

}  // namespace

bool LoadStringResource(unsigned id, std::string* text) {
  for (const StringResource& entry : kStringTable) {
    if (entry.id == id) {
      *text = entry.text;
      return true;
    }
  }
  // On a miss the output is emptied, so a caller that ignores the result gets an empty string
  // rather than stale text.
  text->clear();
  return false;
}
