#pragma once
// The ODBC C API, the same on both platforms: unixODBC's headers here,
// the system's on Windows, where they need the Windows types declared first.
// The functions are called by their plain names: Wine's explicitly
// A-suffixed entry points are stubs.
#ifdef _WIN32
#include "platform/win32/windows_api.h"
#endif
#include <sql.h>
#include <sqlext.h>
#include <odbcinst.h>
