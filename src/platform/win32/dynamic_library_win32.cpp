#include "platform/dynamic_library.h"

#include "platform/errors.h"
#include "platform/win32/windows_api.h"

namespace platform {

namespace {
std::string LastLoaderError() { return ErrorMessage(LastErrorCode()); }
}  // namespace

DynamicLibrary::~DynamicLibrary() { Close(); }

bool DynamicLibrary::Open(const std::string& path) {
  Close();
  // The library's own directory is searched first for the DLLs it imports,
  // as it is for a library loaded by a full path.
  HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module) {
    handle_ = module;
    return true;
  }
  error_ = LastLoaderError();
  return false;
}

void* DynamicLibrary::Symbol(const std::string& name) {
  if (!handle_) {
    error_ = "no library is loaded";
    return nullptr;
  }
  FARPROC address = GetProcAddress(static_cast<HMODULE>(handle_), name.c_str());
  if (!address) error_ = LastLoaderError();
  return reinterpret_cast<void*>(address);
}

void DynamicLibrary::Close() {
  if (handle_) FreeLibrary(static_cast<HMODULE>(handle_));
  handle_ = nullptr;
}

}  // namespace platform
