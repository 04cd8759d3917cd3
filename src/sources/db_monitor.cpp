#include "sources/db_monitor.h"

CDBMonitor::CDBMonitor() = default;
CDBMonitor::~CDBMonitor() = default;

bool CDBMonitor::ProcessSource(platform::File& /*reportFile*/) { return true; }

bool CDBMonitor::SaveTblRecCountToReg() { return true; }
