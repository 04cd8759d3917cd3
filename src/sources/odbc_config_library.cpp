#include "sources/odbc_config_library.h"

#include "platform/odbc_api.h"

namespace odbc {

void HoldConfigurationLibrary() {
  // Any call will do; this one only reads a setting.
  UWORD mode = 0;
  SQLGetConfigMode(&mode);
}

}  // namespace odbc
