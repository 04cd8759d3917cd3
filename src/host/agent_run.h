#pragma once
// One run of the agent, from "Trellane started." to "Trellane exited.".
#include "host/agent_app.h"

// Opens the log, runs the main dialog until the run is told to end, and
// tears everything down. ExecThread's result: kExecThreadNewVersion when a
// new version of the library is ready, kExecThreadRunFailed when the run
// could not start, else kExecThreadEnded.
int ExecuteRun(CAgentApp& app);
