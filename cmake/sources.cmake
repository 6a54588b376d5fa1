# hexweld's source files, listed by hand, one a line, relative to src/; the
# host layer is picked per platform (the *_posix.cpp files on Linux, their
# *_win32.cpp partners on Windows). The top-level
# build and the fuzz build both include this file, so they compile the same
# sources. debug/sources.cmake and common/sources.cmake list theirs the same way.
get_filename_component(HEXWELD_ROOT ${CMAKE_CURRENT_LIST_DIR}/../src ABSOLUTE)

# Everything but main.
set(HEXWELD_LIB_SOURCES
  runtime/command_tail.cpp
  runtime/console.cpp
  runtime/console_layout.cpp
  runtime/errors.cpp
  runtime/files.cpp
  runtime/interpreter.cpp
  runtime/key_decode.cpp
  runtime/last_resort.cpp
  runtime/names.cpp
  runtime/process.cpp
  runtime/program_end.cpp
  runtime/strings.cpp
  runtime/visible_text.cpp
  debugger/capture.cpp
  debugger/hex_extract.cpp
  debugger/listing_scan.cpp
  debugger/routine_labels.cpp
  debugger/script.cpp
  loader/loader.cpp
  driver/command_line.cpp
  driver/conversion.cpp
  driver/hexweld.cpp)
set(HEXWELD_MAIN_SOURCE driver/main.cpp)

# The unit tests, beside the code; one test binary links them all.
set(HEXWELD_UNIT_TEST_SOURCES
  runtime/command_tail_test.cpp
  runtime/console_layout_test.cpp
  runtime/errors_test.cpp
  runtime/key_decode_test.cpp
  runtime/strings_test.cpp
  runtime/visible_text_test.cpp
  debugger/hex_extract_test.cpp
  debugger/listing_scan_test.cpp
  debugger/script_test.cpp
  driver/command_line_test.cpp)

# The host layer, with the tests of the host layer itself (terminals, locks,
# host error numbers) and of the parts above it whose fixtures are made with
# the platform's own calls (POSIX modes, links, pipes, shell scripts standing
# in for programs).
if(WIN32)
  list(APPEND HEXWELD_LIB_SOURCES
    runtime/console_win32.cpp
    runtime/files_win32.cpp
    runtime/folder_lock_win32.cpp
    runtime/host_errors_win32.cpp
    runtime/keyboard_win32.cpp
    runtime/names_win32.cpp
    runtime/process_win32.cpp
    runtime/signals_win32.cpp
    runtime/startup_win32.cpp)
  list(APPEND HEXWELD_UNIT_TEST_SOURCES
    runtime/host_win32_test.cpp)
elseif(UNIX)
  list(APPEND HEXWELD_LIB_SOURCES
    runtime/console_posix.cpp
    runtime/files_posix.cpp
    runtime/folder_lock_posix.cpp
    runtime/host_errors_posix.cpp
    runtime/keyboard_posix.cpp
    runtime/names_posix.cpp
    runtime/process_posix.cpp
    runtime/signals_posix.cpp
    runtime/startup_posix.cpp)
  list(APPEND HEXWELD_UNIT_TEST_SOURCES
    runtime/files_test.cpp
    runtime/interpreter_test.cpp
    debugger/capture_test.cpp
    loader/loader_test.cpp
    runtime/folder_lock_test.cpp
    runtime/host_errors_test.cpp
    runtime/keyboard_test.cpp
    runtime/names_test.cpp)
else()
  message(FATAL_ERROR "hexweld has host layers for POSIX systems and Windows only")
endif()

foreach(_list HEXWELD_LIB_SOURCES HEXWELD_MAIN_SOURCE HEXWELD_UNIT_TEST_SOURCES)
  list(TRANSFORM ${_list} PREPEND ${HEXWELD_ROOT}/)
endforeach()
