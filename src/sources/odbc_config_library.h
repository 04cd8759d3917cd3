#pragma once
// unixODBC loads its configuration library (odbcinst) for every connection
// and unloads it afterwards, and every such load leaves about 4 KB behind:
// one connection per work cycle, for as long as the agent runs. A program
// that uses the library itself keeps it loaded, so the driver manager's
// loads become mere references that cost nothing.

namespace odbc {

// Makes this program a user of the configuration library; call before the
// first connection.
void HoldConfigurationLibrary();

}  // namespace odbc
