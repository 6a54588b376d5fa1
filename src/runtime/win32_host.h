// What the Windows host files share: the run-time's file numbers are C
// run-time descriptors over Windows handles.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace hexweld::host {

// The handle under a descriptor of openRead, openWrite or openBeside.
HANDLE handleOf(int fd);
// A descriptor that owns `handle` (closed with closeFile); the handle is
// closed and `op`'s error raised when no descriptor is left.
int descriptorOf(HANDLE handle, bool forWriting);

// `name` in the system's wide characters (names are in the ANSI code page).
std::wstring wide(std::string_view name);

// True when the last component of `path` is a device name of DOS and Windows
// (NUL, CON, AUX, PRN, COM1-9, LPT1-9, CONIN$, CONOUT$, with any extension,
// in any letter case) or `path` names the device space ("\\.\").
bool isDevicePath(std::string_view path);

}  // namespace hexweld::host

namespace hexweld {

// The job object of the program running now (nullptr: none): a console event
// that ends hexweld ends everything in it first.
void noteChildJob(HANDLE job);

// While set, Ctrl-C, Ctrl-Break or the console going away set `stop` instead
// of what they do otherwise (the wait for the folder); nullptr ends that.
void noteStopEvent(HANDLE stop);

}  // namespace hexweld
