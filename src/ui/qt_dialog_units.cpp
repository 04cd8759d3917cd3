/*
 * Converts template coordinates in dialog units to pixels. BaseUnitsOf measures the font once; the
 * X conversion then scales by a quarter of the average character width and the Y conversion by an
 * eighth of the height, each rounded to the nearest pixel. ControlRect converts both edges rather
 * than the size, so controls whose edges meet in units also meet in pixels.
 */
#include "ui/qt_dialog_units.h"

#include <QFontMetrics>
#include <QString>

namespace {

// Fifty-two letters; their mean advance is taken as the average character width.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// a * b / c rounded to the nearest integer, halves away from zero.
int MulDivRounded(int a, int b, int c) {
  // Widened to 64 bits so that units times a base width cannot overflow int before the division.
  long long product = static_cast<long long>(a) * b;
  long long half = c / 2;
  // Division truncates toward zero, so half is added or subtracted by sign: MulDivRounded(5, 7, 4)
  // is (35 + 2) / 4 = 9, and MulDivRounded(-5, 7, 4) is (-35 - 2) / 4 = -9.
  return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

}  // namespace

QFont TemplateFont(const DialogTemplate& dialog) {
  QFont font(QString::fromStdString(dialog.fontName), dialog.pointSize);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

DialogBaseUnits BaseUnitsOf(const QFont& font) {
  QFontMetrics metrics(font);
  int letters = static_cast<int>(sizeof kAlphabet - 1);
  int width = metrics.horizontalAdvance(QString::fromLatin1(kAlphabet));
  // The average width is rounded to the nearest pixel: an alphabet 390 pixels wide gives (390 +
  // 26) / 52 = 8, since 7.5 rounds up.
  return DialogBaseUnits{(width + letters / 2) / letters, metrics.height()};
}

int DialogUnitsToPixelsX(int units, const DialogBaseUnits& base) {
  return MulDivRounded(units, base.averageCharWidth, 4);
}

int DialogUnitsToPixelsY(int units, const DialogBaseUnits& base) {
  return MulDivRounded(units, base.charHeight, 8);
}

QRect ControlRect(const ControlTemplate& control, const DialogBaseUnits& base) {
  int left = DialogUnitsToPixelsX(control.x, base);
  int top = DialogUnitsToPixelsY(control.y, base);
  // Right and bottom come from the unit sums, so width and height are differences of two rounded
  // edges, not rounded sizes.
  int right = DialogUnitsToPixelsX(control.x + control.width, base);
  int bottom = DialogUnitsToPixelsY(control.y + control.height, base);
  return QRect(left, top, right - left, bottom - top);
}

QSize ClientSize(const DialogTemplate& dialog, const DialogBaseUnits& base) {
  return QSize(DialogUnitsToPixelsX(dialog.width, base), DialogUnitsToPixelsY(dialog.height, base));
}
