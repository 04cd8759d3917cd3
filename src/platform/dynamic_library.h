#pragma once
// Loading a library at run time and finding its exported functions by their
// plain names.
#include <string>

namespace platform {

class DynamicLibrary {
 public:
  DynamicLibrary() = default;
  ~DynamicLibrary();
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  // Loads the library, resolving all its references at once, so that a
  // library that cannot run fails here rather than later. False with Error().
  bool Open(const std::string& path);
  bool IsOpen() const { return handle_ != nullptr; }
  // The exported function or object of that name; null with Error().
  void* Symbol(const std::string& name);
  // Unloads the library (the system may keep it mapped while it is in use).
  void Close();
  // Lets go of the library without unloading it: it stays loaded, with the
  // state of the libraries it uses, until the process ends.
  void Release() { handle_ = nullptr; }
  // Why the last Open or Symbol failed, as the system says it.
  const std::string& Error() const { return error_; }

 private:
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace platform
