#include "crypto/smtp_password.h"

#include "crypto/encryption.h"

namespace {

constexpr char kPasswordContainerSuffix[] = "Vantor";
constexpr char kPasswordPassPhrase[] = "5kqwm2p";

}  // namespace

// Init's result is not needed: when the key cannot be had, the operation
// that follows fails and the result is empty.
std::string EncryptSmtpPassword(const std::string& password) {
  CEncryption encryption;
  encryption.Init(kPasswordContainerSuffix, kPasswordPassPhrase, CALG_RC4);
  std::string cipherText;
  if (!encryption.EncryptString(password, cipherText)) return std::string();
  return cipherText;
}

std::string DecryptSmtpPassword(const std::string& stored) {
  if (stored.empty()) return std::string();
  CEncryption encryption;
  encryption.Init(kPasswordContainerSuffix, kPasswordPassPhrase, CALG_RC4);
  std::string password;
  if (!encryption.DecryptString(stored, password)) return std::string();
  return password.substr(0, password.find('\0'));
}
