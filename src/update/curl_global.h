#pragma once
// libcurl's global state, shared by every part of the program that transfers
// files: set up once, on first use, and released when the program (or the
// library holding this code) is unloaded, so nothing of it outlives the code
// that made it.

// False when libcurl could not be set up; no transfer can work then.
bool InitCurlOnce();
