// What debug needs to know about the console it runs on.
#pragma once

namespace dbg {

// True when standard input is a terminal (a user typing), false when it is
// redirected from a file or a pipe.
bool stdinIsTerminal();
// True when standard output is a terminal (a screen), false when redirected.
bool stdoutIsTerminal();

// While watching, Ctrl-C (SIGINT) does not end debug: it raises a mark that
// interruptKeyPressed() reports, so that a running program can be stopped.
// Watching clears the mark; unwatching restores what was there before.
void watchInterruptKey(bool on);
bool interruptKeyPressed();

// True when standard input has bytes to read now (a key was typed).
bool inputWaiting();

}  // namespace dbg
