#pragma once
// A picture written as a PNG file without an image library: 8-bit RGBA,
// the image data in stored (uncompressed) deflate blocks. Large files, but
// any viewer reads them.
#include <cstdint>
#include <string>
#include <vector>

// pixels: width * height values 0xAARRGGBB, top row first. False when the
// file cannot be written.
bool WritePngFile(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels);
