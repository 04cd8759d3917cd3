/*
 * Builds a PNG in memory and writes it in one go. Each row gets a filter byte of 0 followed by its
 * pixels reordered to RGBA. The rows are wrapped by StoredZlib in a zlib stream of uncompressed
 * deflate blocks ending with an Adler-32 sum. PutChunk frames IHDR, IDAT and IEND, each with its
 * length and a CRC-32 that covers the type and data. Only the final file write can fail.
 */
#include "png_file.h"

#include <array>
#include <cstdio>

namespace {

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
  // The table is built once, on the first call, from the reflected CRC-32 polynomial.
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  // Inverting before and after means a stored result can be passed back in as crc to continue over
  // more data.
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void PutBigEndian(std::vector<uint8_t>& out, uint32_t value) {
  // Writes the most significant byte first, e.g. 13 becomes 00 00 00 0D.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutChunk(std::vector<uint8_t>& out, const char type[5], const std::vector<uint8_t>& data) {
  // The length counts only the data; the CRC covers the 4 type bytes plus the data, which is why
  // they are joined first.
  PutBigEndian(out, static_cast<uint32_t>(data.size()));
  std::vector<uint8_t> typed(type, type + 4);
  typed.insert(typed.end(), data.begin(), data.end());
  out.insert(out.end(), typed.begin(), typed.end());
  PutBigEndian(out, Crc32(typed.data(), typed.size()));
}

// A zlib stream of stored blocks.
std::vector<uint8_t> StoredZlib(const std::vector<uint8_t>& raw) {
  // Two-byte zlib header with no preset dictionary.
  std::vector<uint8_t> out{0x78, 0x01};
  size_t offset = 0;
  // do-while ensures even empty input gets one final block of length 0.
  do {
    // A stored block holds at most 65535 bytes, so 70000 bytes become blocks of 65535 and 4465,
    // and only the second is marked last.
    size_t length = std::min<size_t>(raw.size() - offset, 65535);
    bool last = offset + length == raw.size();
    out.push_back(last ? 1 : 0);
    out.push_back(static_cast<uint8_t>(length));
    out.push_back(static_cast<uint8_t>(length >> 8));
    // Each block's length is followed by its one's complement, both little-endian, as stored
    // deflate blocks require.
    out.push_back(static_cast<uint8_t>(~length));
    out.push_back(static_cast<uint8_t>(~length >> 8));
    out.insert(out.end(), raw.begin() + static_cast<long>(offset), raw.begin() + static_cast<long>(offset + length));
    offset += length;
  } while (offset < raw.size());
  // Adler-32 over the raw bytes, modulo 65521, appended big-endian as zlib requires.
  uint32_t a = 1, b = 0;
  for (uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  PutBigEndian(out, (b << 16) | a);
  return out;
}

}  // namespace

bool WritePngFile(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels) {
  std::vector<uint8_t> raw;
  // One filter byte plus 4 bytes per pixel for each row.
  raw.reserve(static_cast<size_t>(height) * (1 + 4 * static_cast<size_t>(width)));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < width; ++x) {
      // pixels must hold width * height values; they are read row by row from the top.
      uint32_t argb = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
      // 0xAARRGGBB goes out as R, G, B, A, so 0x80FF0000 becomes bytes FF 00 00 80.
      raw.push_back(static_cast<uint8_t>(argb >> 16));
      raw.push_back(static_cast<uint8_t>(argb >> 8));
      raw.push_back(static_cast<uint8_t>(argb));
      raw.push_back(static_cast<uint8_t>(argb >> 24));
    }
  }
  std::vector<uint8_t> file{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  PutBigEndian(header, static_cast<uint32_t>(width));
  PutBigEndian(header, static_cast<uint32_t>(height));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, no interlace
  PutChunk(file, "IHDR", header);
  PutChunk(file, "IDAT", StoredZlib(raw));
  PutChunk(file, "IEND", {});
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  // The file is closed whether or not the write succeeded; success needs both a full write and a
  // clean close.
  return std::fclose(out) == 0 && written;
}
