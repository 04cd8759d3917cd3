/*
 * Checks a cipher text's shape, decrypts it with the fixed report key through CEncryption, and
 * accepts the result only when it runs from the start tag to the end tag. When the cipher text is
 * a whole number of chunks, padding left by the decryption is stripped, but only if what remains
 * is then a whole report.
 */
#include "crypto/report_decryption.h"

#include <cstdint>

#include "common/strformat.h"
#include "crypto/encryption.h"
#include "crypto/report_key.h"
#include "platform/cipher_padding.h"

namespace {

// Triple DES works on 8-byte blocks, so every report cipher text is a multiple of this length.
constexpr size_t kReportBlockLength = 8;

bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

bool EndsWith(const std::string& text, const char* suffix) {
  const size_t length = std::char_traits<char>::length(suffix);
  return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

bool IsWholeReport(const std::string& text) {
  return StartsWith(text, kReportStartTag) && EndsWith(text, kReportEndTag);
}

// Whole chunks were decrypted without the final flag; a report that was
// short of a whole chunk still carries its padding.
void RemovePaddingIfNotAReport(std::string* text) {
  // Checked first so that a report whose last bytes happen to look like padding is kept whole.
  if (IsWholeReport(*text)) return;
  const size_t padding = platform::ValidPaddingLength(
      reinterpret_cast<const unsigned char*>(text->data()), text->size(), kReportBlockLength);
  if (padding == 0) return;
  std::string stripped = text->substr(0, text->size() - padding);
  // The text is shortened only when that yields a report; otherwise it stays as decrypted and the
  // caller rejects it.
  if (IsWholeReport(stripped)) *text = std::move(stripped);
}

}  // namespace

bool IsPlainReport(const std::string& content) { return StartsWith(content, kReportStartTag); }

bool DecryptReport(const std::string& cipherText, std::string* plainText, std::string* error) {
  if (cipherText.empty()) {
    *error = "the file is empty; a report holds at least <File> and </File>";
    return false;
  }
  // For example, 1003 bytes leaves 3 bytes over a multiple of 8, so it is refused before any key
  // is prepared.
  if (cipherText.size() % kReportBlockLength != 0) {
    *error = StrFormat(
        "the length %zu is not a whole number of 8-byte blocks, so this is not an encrypted report",
        cipherText.size());
    return false;
  }
  CEncryption encryption;
  std::string text;
  if (!encryption.Init(kReportContainerSuffix, kReportPassPhrase, kReportAlgorithm)) {
    *error = StrFormat("the report key cannot be prepared (error 0x%08X)",
                       encryption.GetLastCryptError());
    return false;
  }
  if (!encryption.DecryptString(cipherText, text)) {
    const uint32_t code = encryption.GetLastCryptError();
    *error = code == kNteBadData
                 ? std::string("bad padding at the end: not a report encrypted with the report key")
                 : StrFormat("decryption failed (error 0x%08X)", code);
    return false;
  }
  // Only a multiple of kChunkBase can still end in padding: a 999-byte report gives 1000 bytes
  // that keep one byte of padding after decryption, while a 1000-byte report gives 1000 bytes with
  // none.
  if (cipherText.size() % CEncryption::kChunkBase == 0) RemovePaddingIfNotAReport(&text);
  if (!IsWholeReport(text)) {
    *error = "the decrypted text is not a report (it does not run from <File> to </File>): "
             "not encrypted with the report key";
    return false;
  }
  *plainText = std::move(text);
  return true;
}
