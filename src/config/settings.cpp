/*
 * Defines the settings registry key names and the process-wide settings object, which creates its
 * diagnostic log on construction and is built on the first call to TheSettings.
 */
#include "config/settings.h"

#include "config/rotating_log.h"

const char kSettingsBaseKey[] = "SOFTWARE\\Quintrel Technologies, Inc.\\TessivaREG\\";
const char kSettingsKey[] = "SOFTWARE\\Quintrel Technologies, Inc.\\TessivaREG";

CSettings::CSettings() : log_(std::make_unique<CRotatingLog>()) {}

CSettings::~CSettings() = default;

CSettings& TheSettings() {
  static CSettings settings;
  return settings;
}
