#pragma once
// Where the directory monitors hand failures that are not worth a log entry:
// they tell their caller through their result alone. Kept as a hook so a
// debugging build can route them somewhere.
inline void TraceError(long /*errorCode*/, const char* /*text*/) {}
