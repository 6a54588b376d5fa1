# The source files of hexweld, listed by hand and picked per platform (the
# host layer is the *_posix.cpp files on Linux, their *_win32.cpp partners on
# Windows). The top-level build and the fuzz
# build both include this file, so they compile the same sources.
# Paths are absolute, from HEXWELD_SOURCE_ROOT (the repository's top folder).
get_filename_component(HEXWELD_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

set(_runtime
  runtime/command_tail.cpp
  runtime/console.cpp
  runtime/console_layout.cpp
  runtime/errors.cpp
  runtime/files.cpp
  runtime/interpreter.cpp
  runtime/key_decode.cpp
  runtime/last_resort.cpp
  runtime/process.cpp
  runtime/program_end.cpp
  runtime/strings.cpp
  runtime/visible_text.cpp)
set(_runtime_posix
  runtime/console_posix.cpp
  runtime/files_posix.cpp
  runtime/folder_lock_posix.cpp
  runtime/host_errors_posix.cpp
  runtime/keyboard_posix.cpp
  runtime/names_posix.cpp
  runtime/process_posix.cpp
  runtime/signals_posix.cpp
  runtime/startup_posix.cpp)
set(_runtime_win32
  runtime/console_win32.cpp
  runtime/files_win32.cpp
  runtime/folder_lock_win32.cpp
  runtime/host_errors_win32.cpp
  runtime/keyboard_win32.cpp
  runtime/names_win32.cpp
  runtime/process_win32.cpp
  runtime/signals_win32.cpp
  runtime/startup_win32.cpp)
set(_debugger
  debugger/capture.cpp
  debugger/hex_extract.cpp
  debugger/listing_scan.cpp
  debugger/rejection_hint.cpp
  debugger/script.cpp)
set(_loader
  loader/loader.cpp)
set(_driver
  driver/command_line.cpp
  driver/conversion.cpp
  driver/hexweld.cpp)

set(_unit_tests
  runtime/command_tail_test.cpp
  runtime/console_layout_test.cpp
  runtime/errors_test.cpp
  runtime/key_decode_test.cpp
  runtime/strings_test.cpp
  runtime/visible_text_test.cpp
  debugger/hex_extract_test.cpp
  debugger/listing_scan_test.cpp
  debugger/rejection_hint_test.cpp
  debugger/script_test.cpp
  driver/command_line_test.cpp)
# Tests of the host layer itself (terminals, locks, host error numbers), and
# of the parts above it that make their fixtures with POSIX calls (modes,
# links, pipes, shell scripts as programs).
set(_unit_tests_posix
  runtime/files_test.cpp
  runtime/interpreter_test.cpp
  debugger/capture_test.cpp
  loader/loader_test.cpp
  runtime/folder_lock_test.cpp
  runtime/host_errors_test.cpp
  runtime/keyboard_test.cpp
  runtime/names_test.cpp)

# The Windows host layer's own tests.
set(_unit_tests_win32
  runtime/host_win32_test.cpp)

if(WIN32)
  list(APPEND _runtime ${_runtime_win32})
  list(APPEND _unit_tests ${_unit_tests_win32})
elseif(UNIX)
  list(APPEND _runtime ${_runtime_posix})
  list(APPEND _unit_tests ${_unit_tests_posix})
else()
  message(FATAL_ERROR "hexweld has host layers for POSIX systems and Windows only")
endif()

# HEXWELD_LIB_SOURCES: everything but main; HEXWELD_MAIN_SOURCE: the thin main;
# HEXWELD_UNIT_TEST_SOURCES: the unit tests beside the code.
set(HEXWELD_LIB_SOURCES)
foreach(f IN LISTS _runtime _debugger _loader _driver)
  list(APPEND HEXWELD_LIB_SOURCES ${HEXWELD_SOURCE_ROOT}/src/${f})
endforeach()
set(HEXWELD_MAIN_SOURCE ${HEXWELD_SOURCE_ROOT}/src/driver/main.cpp)
set(HEXWELD_UNIT_TEST_SOURCES)
foreach(f IN LISTS _unit_tests)
  list(APPEND HEXWELD_UNIT_TEST_SOURCES ${HEXWELD_SOURCE_ROOT}/src/${f})
endforeach()

# The black-box tests of the built programs (tests/).
set(HEXWELD_BLACKBOX_TEST_SOURCES)
foreach(f IN ITEMS
    conversion_labels_test.cpp
    conversion_overwrite_test.cpp
    conversion_terminal_test.cpp
    conversion_test.cpp
    debug_terminal_test.cpp
    docs_test.cpp
    driver_terminal_test.cpp
    debug_programs_test.cpp
    driver_test.cpp
    fault_concurrency_test.cpp
    fault_debug_test.cpp
    fault_debugger_test.cpp
    fault_destination_test.cpp
    fault_disk_test.cpp
    fault_leftover_test.cpp
    fault_limits_test.cpp
    fault_names_test.cpp
    fault_path_test.cpp
    fault_question_test.cpp
    fault_signal_test.cpp
    rejection_test.cpp)
  list(APPEND HEXWELD_BLACKBOX_TEST_SOURCES ${HEXWELD_SOURCE_ROOT}/tests/${f})
endforeach()

unset(_runtime)
unset(_runtime_posix)
unset(_runtime_win32)
unset(_debugger)
unset(_loader)
unset(_driver)
unset(_unit_tests)
unset(_unit_tests_posix)
unset(_unit_tests_win32)
