// Ctrl-C, Ctrl-Break and closing the console window (and logging off or
// shutting down) through the console's control handler, which runs on a
// thread of its own: it sets the stop request, cuts short a read that waits
// on the main thread, and after a short grace period a write that still
// waits (a pipe nobody reads).
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/signals.h"

namespace lumo {

std::atomic<int> stop_requested{0};

namespace {

constexpr DWORD GRACE_MS = 400;

HANDLE main_thread = nullptr;

BOOL WINAPI on_control(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: break;
    default: return FALSE;
  }
  stop_requested = 1;
  if (main_thread != nullptr) {
    CancelSynchronousIo(main_thread);
    Sleep(GRACE_MS);
    CancelSynchronousIo(main_thread);
  }
  // The process ends when this returns from a close, logoff or shutdown:
  // the main thread gets the time the system allows to end the run.
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
    Sleep(INFINITE);
  return TRUE;
}

}  // namespace

void install_signal_handlers() {
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &main_thread, 0,
                  FALSE, DUPLICATE_SAME_ACCESS);
  SetConsoleCtrlHandler(on_control, TRUE);
}

}  // namespace lumo
