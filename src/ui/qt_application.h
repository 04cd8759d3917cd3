#pragma once
// The Qt application object behind the agent's windows, and what the host's
// message-loop hooks mean for it.

class QApplication;

// Makes the application object on first use, on the calling thread (the
// host's thread, which runs every window), and keeps it for the life of the
// library. Without a display to connect to, the offscreen platform is used,
// so a run on a headless machine goes on with its windows hidden.
QApplication& EnsureUiApplication();

// False when nobody can see the windows: EnsureUiApplication found no
// display and fell back to the offscreen platform.
bool UiIsInteractive();
void SetUiInteractive(bool interactive);

// The host's pre-translation hook. Qt translates its own keys (the
// accelerator is a shortcut of the main dialog) inside its event loop, so
// a message from the host's loop is never the library's: false.
bool FilterUiMessage(const void* message);
// The host's idle hook: deletes the objects whose deletion was deferred.
void ProcessUiIdle();
