#pragma once
// The OpenSSL algorithms the encryption service uses, fetched once from a
// library context of our own that has the legacy provider loaded: RC4 and
// RC2 live only there, and loading it into the default context would change
// what every other user of OpenSSL in the process gets.
#include <openssl/evp.h>

#include <cstdint>

namespace platform::openssl {

// The cipher for a CALG_ identifier (RC2 and Triple DES in CBC mode, RC4);
// null when the identifier is unknown or the provider could not supply it.
const EVP_CIPHER* CipherFor(uint32_t algorithm);
// Null when no provider could supply MD5.
const EVP_MD* Md5Digest();

}  // namespace platform::openssl
