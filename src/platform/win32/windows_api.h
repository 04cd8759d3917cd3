#pragma once
// The Windows headers, for the Windows sources of the platform only. They
// define macros that rename functions (DeleteFile becomes DeleteFileA and so
// on); the names our own interfaces share with them are undefined again, so
// that these files define and call the platform's functions, and call the
// system's by their explicit A names.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#undef CreateDirectory
#undef DeleteFile
#undef ReplaceFile
#undef SetCurrentDirectory
#undef RegDeleteTree

#include <string>

namespace platform::win32 {

// Text in the system code page from UTF-16, as the agent's strings are kept.
std::string NarrowText(const wchar_t* text, size_t length);

// One argument of a command line, quoted so that the started program's C
// runtime splits the line back into exactly this argument.
std::string QuoteArgument(const std::string& argument);

}  // namespace platform::win32
