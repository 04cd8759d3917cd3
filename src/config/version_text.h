#pragma once
// How a product version reads in the report and in the windows.
#include <string>

#include "config/version_stamp.h"

// "%d.%d.%d.%d": 3.4.707.16.
std::string FormatVersionText(const ProductVersion& version);
// "Version 3.4.707.16"; builds 5 and 3 read 005.03. Without a version,
// "Version .".
std::string FormatDisplayVersion(const ProductVersion* version);
