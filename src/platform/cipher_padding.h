#pragma once
// PKCS #5 padding as CryptoAPI's block ciphers apply it on the final call:
// always 1 to block-length bytes, each holding the padding length.
#include <cstddef>

namespace platform {

// How many padding bytes follow data of this length.
size_t PaddingLength(size_t dataLength, size_t blockLength);
// Writes the padding at data + dataLength; the caller has made room for it.
void AppendPadding(unsigned char* data, size_t dataLength, size_t blockLength);
// The length of valid padding at the end of the data, or 0 when the data do
// not end in valid padding.
size_t ValidPaddingLength(const unsigned char* data, size_t dataLength, size_t blockLength);

}  // namespace platform
