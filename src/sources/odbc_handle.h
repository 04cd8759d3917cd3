#pragma once
// One owned ODBC handle of a given type, freed when its owner goes.
#include "platform/odbc_api.h"

namespace odbc {

template <SQLSMALLINT kHandleType>
class Handle {
 public:
  Handle() = default;
  ~Handle() { Reset(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  // Allocates a new handle under the parent (SQL_NULL_HANDLE for an
  // environment); returns the ODBC return code.
  SQLRETURN Allocate(SQLHANDLE parent) {
    Reset();
    SQLHANDLE created = SQL_NULL_HANDLE;
    SQLRETURN rc = SQLAllocHandle(kHandleType, parent, &created);
    if (SQL_SUCCEEDED(rc)) handle_ = created;
    return rc;
  }
  void Reset() {
    if (handle_ != SQL_NULL_HANDLE) SQLFreeHandle(kHandleType, handle_);
    handle_ = SQL_NULL_HANDLE;
  }
  SQLHANDLE get() const { return handle_; }
  bool valid() const { return handle_ != SQL_NULL_HANDLE; }
  static constexpr SQLSMALLINT type() { return kHandleType; }

 private:
  SQLHANDLE handle_ = SQL_NULL_HANDLE;
};

using EnvironmentHandle = Handle<SQL_HANDLE_ENV>;
using ConnectionHandle = Handle<SQL_HANDLE_DBC>;
using StatementHandle = Handle<SQL_HANDLE_STMT>;

// An environment that speaks ODBC 3; false when the driver manager has none.
bool AllocateOdbc3Environment(EnvironmentHandle* environment);

}  // namespace odbc
