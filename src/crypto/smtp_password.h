#pragma once
// The stored form of the SMTP account's password: RC4 under a fixed key, as
// long as the password itself. The cipher text may hold zero bytes; how it
// is stored is the settings store's business.
#include <string>

// Empty when the password cannot be encrypted.
std::string EncryptSmtpPassword(const std::string& password);
// The password up to its first zero byte; empty for an empty stored value
// (without touching the cipher) or when it cannot be decrypted.
std::string DecryptSmtpPassword(const std::string& stored);
