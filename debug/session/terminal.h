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

// With `on`, the terminal on standard input gives each key as it is typed,
// without echoing it, Ctrl-C as the key 03 and Enter as 0D; off, it is as it
// was before. Nothing happens when standard input is no terminal.
void setKeysAsTyped(bool on);
// The next key from standard input; -1 at the end of input.
int readTerminalKey();

}  // namespace dbg
