#pragma once
#include "platform/registry_text.h"

using platform::ReadRegistryText;
