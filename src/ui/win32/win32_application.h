#pragma once
// What the host's message-loop hooks mean for the Win32 desktop.

// The host's pre-translation hook: message is the host's MSG. The run's
// main dialog takes its accelerator and its dialog keys; true when it did.
bool FilterUiMessage(const void* message);
// The host's idle hook. Win32 windows need no deferred work: nothing to do.
void ProcessUiIdle();
