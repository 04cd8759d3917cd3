#pragma once
// The agent's texts are UTF-8; the wide Win32 calls take UTF-16.
#include <string>

std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::wstring& text);
