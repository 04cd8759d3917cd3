#pragma once
// "Mail Log" on Windows: the Send Mail dialog over parent with the file
// attached, the wait cursor showing while the mail goes out.
#include <windows.h>

#include <string>

// True when it ended with "Send".
bool RunWin32SendMailDialog(const std::string& attachmentPath, HWND parent);
