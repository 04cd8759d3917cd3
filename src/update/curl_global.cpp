#include "update/curl_global.h"

#include <curl/curl.h>

namespace {

class CurlGlobalState {
 public:
  CurlGlobalState() : ready_(curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK) {}
  ~CurlGlobalState() {
    if (ready_) curl_global_cleanup();
  }
  CurlGlobalState(const CurlGlobalState&) = delete;
  CurlGlobalState& operator=(const CurlGlobalState&) = delete;
  bool ready() const { return ready_; }

 private:
  bool ready_;
};

}  // namespace

bool InitCurlOnce() {
  // A function's static is built once even when threads race to it.
  static CurlGlobalState state;
  return state.ready();
}
