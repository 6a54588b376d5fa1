// Signals: which ones the program ignores, and how the ones that end it leave
// everything tidy.
#pragma once

#include <string>
#include <string_view>

namespace hexweld {

// Called once at start. On Windows the console's control events take the
// signals' places: Ctrl-C and Ctrl-Break as SIGINT, the console closed, the
// user logging off and the system shutting down as the ending signals.
// Ctrl-C (SIGINT) and a closed output pipe (SIGPIPE)
// never stop the program; SIGXFSZ is ignored, so a write past the file-size
// limit fails like one on a full disk. SIGTERM, SIGHUP and SIGQUIT, unless
// they were ignored when the program started (as under nohup), end it after
// the clean-up below, by the same signal with its default action, so that a
// parent sees how it ended: a running outside program is ended first, the
// terminal is restored, the files noted with noteOwnFile and a half-written
// replacement are deleted. Nothing else is touched.
void armSignals();

// True when `sig` was ignored when the program started.
bool ignoredAtStart(int sig);

// A file (host path) that a signal deletes: one of the run's own temporary
// files, noted once the run holds its folder. At most eight are kept.
void noteOwnFile(std::string_view path);
// The named replacement being written, deleted by a signal; empty for none.
void noteHalfWritten(const std::string& path);
// The outside program running now (0: none), ended by a signal first.
void noteChild(int pid);
// Puts the terminal back as it was found; called by a signal (nullptr: none).
// Must be safe to call from a signal handler.
void noteTerminalRestore(void (*restore)());

// Blocks the ending signals for the life of the object, so that a step that
// notes something for them (a started program) cannot be cut in half.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  // The host's saved state: a signal mask on POSIX.
  alignas(8) unsigned char saved_[128];
};

}  // namespace hexweld
