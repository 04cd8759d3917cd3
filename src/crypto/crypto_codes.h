#pragma once
// Algorithm identifiers and error codes under the names CryptoAPI gives them,
// so stored settings, logs and the server see the same numbers whatever
// library does the work.
#include <cstdint>

#include "platform/cipher.h"

constexpr uint32_t CALG_RC2 = platform::kCipherRc2;
constexpr uint32_t CALG_3DES = platform::kCipherTripleDes;
constexpr uint32_t CALG_RC4 = platform::kCipherRc4;
constexpr uint32_t CALG_MD5 = platform::kHashMd5;

using platform::kNteBadAlgId;
using platform::kNteBadData;
using platform::kNteBadKey;
using platform::kNteBadLen;
using platform::kNteFail;
using platform::kNteProviderDllFail;
