#pragma once
// One mailbox: the address used in SMTP commands and an optional display
// name shown in headers.
#include <string>
#include <utility>

class CMailAddress {
 public:
  CMailAddress() = default;
  explicit CMailAddress(std::string address, std::string displayName = std::string())
      : address(std::move(address)), displayName(std::move(displayName)) {}
  virtual ~CMailAddress() = default;

  std::string address;
  std::string displayName;
};
