#pragma once
// A DialogTemplate as the bytes of an extended dialog template
// (DLGTEMPLATEEX and its DLGITEMTEMPLATEEX records), the form
// DialogBoxIndirectParam and CreateDialogIndirectParam take: the same data
// the Qt dialogs are built from, so both faces show one layout.
#include <cstdint>
#include <vector>

#include "ui/dialog_template.h"

// The template's bytes, aligned as the records need when the vector's data
// is (a vector of 32-bit words keeps it so).
std::vector<uint32_t> BuildDialogTemplateEx(const DialogTemplate& dialogTemplate);
