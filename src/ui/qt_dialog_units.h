#pragma once
// Dialog units to pixels. A dialog unit is a quarter of the dialog font's
// average character width across and an eighth of its height down, so a
// template keeps its proportions whatever font the desktop substitutes.
#include <QFont>
#include <QRect>
#include <QSize>

#include "ui/dialog_template.h"

struct DialogBaseUnits {
  int averageCharWidth;  // pixels
  int charHeight;        // pixels
};

// The font a template names, or the desktop's nearest sans-serif face.
QFont TemplateFont(const DialogTemplate& dialog);
DialogBaseUnits BaseUnitsOf(const QFont& font);
int DialogUnitsToPixelsX(int units, const DialogBaseUnits& base);
int DialogUnitsToPixelsY(int units, const DialogBaseUnits& base);
QRect ControlRect(const ControlTemplate& control, const DialogBaseUnits& base);
QSize ClientSize(const DialogTemplate& dialog, const DialogBaseUnits& base);
