/*
 * Computes, writes and checks PKCS #5 padding, so the block-cipher code can add it on a final
 * encrypt and strip it on a final decrypt.
 */
#include "platform/cipher_padding.h"

namespace platform {

size_t PaddingLength(size_t dataLength, size_t blockLength) {
  // Never 0: 13 bytes in 8-byte blocks get 3, and 16 bytes get a whole block of 8.
  return blockLength - dataLength % blockLength;
}

void AppendPadding(unsigned char* data, size_t dataLength, size_t blockLength) {
  const size_t padding = PaddingLength(dataLength, blockLength);
  for (size_t i = 0; i < padding; ++i) data[dataLength + i] = static_cast<unsigned char>(padding);
}

size_t ValidPaddingLength(const unsigned char* data, size_t dataLength, size_t blockLength) {
  if (dataLength == 0 || dataLength % blockLength != 0) return 0;
  const size_t padding = data[dataLength - 1];
  // A last byte of 0, or one above the block length, cannot be padding this code wrote.
  if (padding == 0 || padding > blockLength) return 0;
  for (size_t i = dataLength - padding; i < dataLength; ++i) {
    if (data[i] != padding) return 0;
  }
  return padding;
}

}  // namespace platform
