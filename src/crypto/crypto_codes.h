#pragma once
// Algorithm identifiers and error codes with the values CryptoAPI gives them,
// so stored settings, logs and the server see the same numbers whatever
// library does the work.
#include <cstdint>

constexpr uint32_t CALG_RC2 = 0x6602;
constexpr uint32_t CALG_3DES = 0x6603;
constexpr uint32_t CALG_RC4 = 0x6801;
constexpr uint32_t CALG_MD5 = 0x8003;

constexpr uint32_t kNteBadKey = 0x80090003;
constexpr uint32_t kNteBadLen = 0x80090004;
constexpr uint32_t kNteBadData = 0x80090005;
constexpr uint32_t kNteBadAlgId = 0x80090008;
constexpr uint32_t kNteProviderDllFail = 0x8009001D;
constexpr uint32_t kNteFail = 0x80090020;
