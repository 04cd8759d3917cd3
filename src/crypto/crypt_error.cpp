#include "crypto/crypt_error.h"

#include "platform/errors.h"

namespace {

// System error numbers fit in 16 bits; the cipher's codes lie far above.
constexpr uint32_t kFirstCipherCode = 0x10000;

}  // namespace

std::string DescribeCryptError(uint32_t code) {
  if (code >= kFirstCipherCode) return std::string();
  return platform::ErrorMessage(static_cast<long>(code));
}
