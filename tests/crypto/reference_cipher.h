#pragma once
// An independent statement of what the server expects, built straight on
// OpenSSL's default provider: the Triple DES key made from the pass phrase
// the way CryptDeriveKey does it, and a cipher text that is plain CBC from a
// zero IV, padded only when the length is not a whole number of 1000-byte
// chunks.
#include <string>

std::string Hex(const std::string& bytes);
std::string FromHex(const std::string& hex);
std::string ReferenceTripleDesKey(const std::string& passPhrase);
std::string ReferenceTripleDesEncrypt(const std::string& passPhrase, const std::string& plain);
