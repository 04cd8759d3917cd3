#pragma once
// The key that CryptDeriveKey (flags 0) makes from an MD5 hash of a pass
// phrase, for the provider each algorithm uses here. The server decrypts
// reports with keys made this way, so the bytes must match exactly.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::openssl {

// MD5 of the bytes; false when no MD5 implementation is available.
bool Md5(std::string_view data, std::string* digest);

// Triple DES (Enhanced provider): 24 key bytes. RC4 and RC2 (Base provider):
// a 40-bit key, that is the first 5 digest bytes followed by 11 zero bytes of
// salt. False with *error set when the algorithm is unknown or MD5 fails.
bool DeriveKey(uint32_t algorithm, std::string_view passPhrase, std::string* key,
               uint32_t* error);

}  // namespace platform::openssl
