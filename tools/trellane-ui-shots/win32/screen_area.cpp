/*
 * Copies a screen rectangle into a 32-bit memory bitmap through GDI, makes every pixel opaque,
 * frees the GDI objects, then passes the pixels to WritePngFile.
 */
#include "screen_area.h"

#include <windows.h>

#include <cstdint>
#include <vector>

#include "../png_file.h"

bool SaveScreenArea(int left, int top, int width, int height, const std::string& path) {
  BITMAPINFO info{};
  // The negative height gives a top-down bitmap, so the first row in memory is the top screen row.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, left, top, SRCCOPY);
  // Waits for the pending blit so the bits are complete before they are copied.
  GdiFlush();
  std::vector<uint32_t> pixels(static_cast<const uint32_t*>(bits),
                               static_cast<const uint32_t*>(bits) + static_cast<size_t>(width) * height);
  for (uint32_t& pixel : pixels) pixel |= 0xFF000000u;  // GDI leaves alpha unset
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return WritePngFile(path, width, height, pixels);
}
