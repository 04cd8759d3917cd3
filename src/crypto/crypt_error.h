#pragma once
// What a code from CEncryption::GetLastCryptError means to a reader: either an
// operating-system error number (a full disk, a file held open) or one of the
// cipher's own codes, which have no message beyond their number.
#include <cstdint>
#include <string>

// The operating system's message for a system error code; empty for a cipher
// code.
std::string DescribeCryptError(uint32_t code);
