/*
 * Backs the platform error helpers with the thread's Win32 error code and the system message
 * table, and converts wide text to the ANSI code page.
 */
#include "platform/errors.h"

#include "common/strformat.h"
#include "platform/win32/windows_api.h"

namespace platform {

long LastErrorCode() { return static_cast<long>(GetLastError()); }

void SetLastErrorCode(long code) { SetLastError(static_cast<DWORD>(code)); }

std::string ErrorMessage(long code) {
  char* text = nullptr;
  DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  // The system allocates text, which LocalFree releases; a code with no message becomes "Unknown
  // error N.".
  DWORD length = FormatMessageA(flags, nullptr, static_cast<DWORD>(code), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                reinterpret_cast<char*>(&text), 0, nullptr);
  if (length == 0 || !text) return StrFormat("Unknown error %ld.", code);
  std::string message(text, length);
  LocalFree(text);
  // System messages end in a line break, which is trimmed.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
    message.pop_back();
  }
  return message;
}

namespace win32 {

std::string NarrowText(const wchar_t* text, size_t length) {
  if (length == 0) return std::string();
  int wide = static_cast<int>(length);
  // The first call measures the bytes needed and the second converts; a failed measure gives an
  // empty string.
  int size = WideCharToMultiByte(CP_ACP, 0, text, wide, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) WideCharToMultiByte(CP_ACP, 0, text, wide, narrow.data(), size, nullptr, nullptr);
  return narrow;
}

}  // namespace win32

}  // namespace platform
