#pragma once
// Reads a registry value as text the way the agent always has: into a
// 260-byte buffer, so a text of up to 259 bytes, cut at its first zero byte.
// A longer value does not fit and is not read.
#include <cstdint>
#include <string>

#include "platform/registry.h"

namespace platform {

constexpr uint32_t kRegistryTextBuffer = 260;

// Result: a system error code (0 on success). type, when given, receives the
// stored type, which the caller may insist on.
long ReadRegistryText(const RegistryKey& key, const std::string& name, std::string* text,
                      uint32_t* type = nullptr);

}  // namespace platform
