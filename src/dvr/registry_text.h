#pragma once
// Reads a registry string the way the agent always does: into a 260-byte
// buffer, so a text of up to 259 bytes, whatever the stored type.
#include <string>

#include "platform/registry.h"

// Result: a system error code (0 on success).
long ReadRegistryText(const platform::RegistryKey& key, const std::string& name, std::string* text);
