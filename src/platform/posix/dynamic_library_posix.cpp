#include <dlfcn.h>

#include "platform/dynamic_library.h"
#include "platform/errors.h"

namespace platform {

namespace {
std::string LastLoaderError(const char* fallback) {
  const char* text = dlerror();
  return text ? std::string(text) : std::string(fallback);
}
}  // namespace

DynamicLibrary::~DynamicLibrary() { Close(); }

bool DynamicLibrary::Open(const std::string& path) {
  Close();
  // Local binding keeps two versions of the agent that are loaded one after
  // the other from binding to each other's functions.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_) return true;
  error_ = LastLoaderError("the library could not be loaded");
  SetLastErrorCode(kErrModNotFound);
  return false;
}

void* DynamicLibrary::Symbol(const std::string& name) {
  if (!handle_) {
    error_ = "no library is loaded";
    SetLastErrorCode(kErrInvalidHandle);
    return nullptr;
  }
  dlerror();
  void* address = dlsym(handle_, name.c_str());
  if (!address) {
    error_ = LastLoaderError("the name is not exported");
    SetLastErrorCode(kErrProcNotFound);
  }
  return address;
}

void DynamicLibrary::Close() {
  if (handle_) dlclose(handle_);
  handle_ = nullptr;
}

}  // namespace platform
