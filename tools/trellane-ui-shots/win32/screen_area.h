#pragma once
// A part of the screen as the window system drew it, for pictures of the
// Win32 face.
#include <string>

// Writes the screen's rectangle (left, top, width, height) to a PNG file.
// (Wine's PrintWindow draws only the background of a dialog, not its
// controls, so the picture is taken from the screen.)
bool SaveScreenArea(int left, int top, int width, int height, const std::string& path);
