// What debug needs to know about the console it runs on.
#pragma once

namespace dbg {

// True when standard input is a terminal (a user typing), false when it is
// redirected from a file or a pipe.
bool stdinIsTerminal();

}  // namespace dbg
