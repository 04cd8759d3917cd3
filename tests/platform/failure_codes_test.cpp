// Every platform call that reports a failure leaves the code of that failure,
// never the code for success, so a caller can log it without guessing.
#include <gtest/gtest.h>

#include <functional>

#include "platform/dynamic_library.h"
#include "platform/errors.h"
#include "platform/file.h"
#include "platform/socket.h"
#include "platform/thread.h"
#include "temp_dir.h"

using namespace platform;

namespace {

// Pairs a named call that should fail with the code LastErrorCode must hold afterwards.
struct FailingCall {
  const char* name;
  std::function<bool()> failed;  // runs the call; true when it reported a failure
  // The code that LastErrorCode must report once the call has failed.
  long code;
};

TEST(FailureCodes, EveryFailedCallLeavesItsCode) {
  TempDir dir;
  File closed;
  File deviceFile;  // a device: its data cannot be made durable
  // Opened shared for writing so that Flush has a device to fail on, which must read as invalid
  // parameter.
  ASSERT_TRUE(deviceFile.Open("/dev/null", File::Access::kWrite, File::Disposition::kOpenExisting, File::Share::kShared));
  File open;
  ASSERT_TRUE(open.Open(dir.File("open.txt"), File::Access::kReadWrite, File::Disposition::kCreateAlways));
  TcpSocket unconnected;
  DynamicLibrary library;
  DynamicLibrary libc;
  // A loaded library is needed to ask for a symbol it does not export, as opposed to asking with
  // nothing loaded.
  ASSERT_TRUE(libc.Open("libc.so.6")) << libc.Error();
  Thread running;
  ManualResetEvent release;
  // The worker blocks until release is set, so a second Start finds a running thread; release is
  // set at the end so the worker can finish.
  ASSERT_TRUE(running.Start([&release] { release.Wait(kInfinite); }));
  char buffer[16];

  // Connecting to port 1 on loopback is expected to be refused, and the .invalid domain never
  // resolves. Send, Receive and WaitReadable on a socket that never connected read as not a
  // socket.
  const FailingCall calls[] = {
      {"File::SeekToEnd, closed", [&] { return closed.SeekToEnd() < 0; }, kErrInvalidHandle},
      {"File::SeekTo, closed", [&] { return !closed.SeekTo(0); }, kErrInvalidHandle},
      {"File::SeekTo, before the start", [&] { return !open.SeekTo(-1); }, kErrInvalidParameter},
      {"File::Size, closed", [&] { return closed.Size() < 0; }, kErrInvalidHandle},
      {"File::Flush, closed", [&] { return !closed.Flush(); }, kErrInvalidHandle},
      {"File::Flush, a device", [&] { return !deviceFile.Flush(); }, kErrInvalidParameter},
      {"FileSize, missing", [&] { return FileSize(dir.File("missing")) < 0; }, kErrFileNotFound},
      {"TcpSocket::Connect, refused", [&] { return !unconnected.Connect("127.0.0.1", 1, 5000); }, kErrWsaConnRefused},
      {"TcpSocket::Connect, unknown host", [&] { return !unconnected.Connect("no-such-host.invalid", 25, 5000); },
       kErrWsaHostNotFound},
      {"TcpSocket::Send, not connected", [&] { return unconnected.Send("x", 1) < 0; }, kErrWsaNotSocket},
      {"TcpSocket::Receive, not connected", [&] { return unconnected.Receive(buffer, sizeof buffer) < 0; },
       kErrWsaNotSocket},
      {"TcpSocket::WaitReadable, not connected",
       [&] { return unconnected.WaitReadable(0) == WaitResult::kError; }, kErrWsaNotSocket},
      {"DynamicLibrary::Open, missing", [&] { return !library.Open(dir.File("missing.so")); }, kErrModNotFound},
      {"DynamicLibrary::Symbol, nothing loaded", [&] { return library.Symbol("ExecThread") == nullptr; },
       kErrInvalidHandle},
      {"DynamicLibrary::Symbol, not exported", [&] { return libc.Symbol("NoSuchTrellaneSymbol") == nullptr; },
       kErrProcNotFound},
      {"Thread::Start, already running", [&] { return !running.Start([] {}); }, kErrAlreadyExists},
  };
  for (const FailingCall& call : calls) {
    SCOPED_TRACE(call.name);
    // Clearing the code first keeps a code left by an earlier call from passing the check.
    SetLastErrorCode(kErrSuccess);
    // ASSERT stops at the first call that did not fail, because the code it left would mean
    // nothing.
    ASSERT_TRUE(call.failed());
    // The text of the code actually found is added to any failure report.
    EXPECT_EQ(LastErrorCode(), call.code) << ErrorMessage(LastErrorCode());
  }
  release.Set();
}

}  // namespace
