#pragma once
// The Qt application object behind the agent's windows, and what the host's
// message-loop hooks mean for it.

class QApplication;

// Set to anything but "" or "0", the run goes without windows even where a
// display could show them (a service manager's start).

// Makes the application object on first use, on the calling thread (the
// host's thread, which runs every window), and keeps it for the life of the
// library. Without a display that answers, or with platform::kNoWindowsVariable set,
// the offscreen platform is used and the log says so, so the run goes on
// with its windows hidden. Qt's own messages stay off the console.
QApplication& EnsureUiApplication();

// False when nobody can see the windows: EnsureUiApplication chose the
// offscreen platform.
bool UiIsInteractive();
void SetUiInteractive(bool interactive);

// The host's pre-translation hook. Qt translates its own keys (the
// accelerator is a shortcut of the main dialog) inside its event loop, so
// a message from the host's loop is never the library's: false.
bool FilterUiMessage(const void* message);
// The host's idle hook: deletes the objects whose deletion was deferred.
void ProcessUiIdle();
