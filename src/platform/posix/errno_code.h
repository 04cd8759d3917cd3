#pragma once
// The one translation from errno to the agent's error codes, for the POSIX
// sources of the platform. A failure is logged and compared by the Windows
// code, so no raw errno value may leave the platform: EIO (5) would read as
// access denied and ENOSPC (28) as something else entirely.

namespace platform {

// errno values without a Windows counterpart keep their own number above
// this base. The range lies past every Windows system error code, so it
// never collides with one, and stays within 16 bits, where the cipher's
// codes never reach.
constexpr long kErrErrnoBase = 0xF000;

// The error code for an errno value; 0 stays 0 (success).
long CodeFromErrno(int error);

}  // namespace platform
