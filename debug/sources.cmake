# The debug program's source files, listed by hand, one a line, relative to
# debug/; the host files and the terminal are picked per platform (the
# *_posix.cpp files on Linux, their *_win32.cpp partners on Windows). debug/CMakeLists.txt and the fuzz build both include this
# file, so they compile the same sources.
#
# The parts are each a library of their own, linked only downward:
# isa <- cpu <- dos <- session <- call. Each part sees the headers of its own folder and
# of the folders below it and no others (its include root holds links to just
# those folders), so an include that runs upward does not build.
set(DEBUG_ROOT ${CMAKE_CURRENT_LIST_DIR})

set(DEBUG_ISA_SOURCES
  isa/assembler.cpp
  isa/block_assembler.cpp
  isa/decoder.cpp
  isa/encoder.cpp
  isa/formatter.cpp
  isa/labels.cpp
  isa/opcodes.cpp
  isa/parser.cpp)
set(DEBUG_CPU_SOURCES
  cpu/cpu.cpp
  cpu/cpu_alu.cpp
  cpu/cpu_control.cpp
  cpu/cpu_moves.cpp
  cpu/cpu_operands.cpp
  cpu/cpu_string.cpp)
set(DEBUG_DOS_SOURCES
  dos/bios.cpp
  dos/dos.cpp
  dos/dos_files.cpp
  dos/host_files.cpp
  dos/psp.cpp)
set(DEBUG_SESSION_SOURCES
  session/enter.cpp
  session/line_reader.cpp
  session/listing.cpp
  session/session.cpp
  session/session_files.cpp
  session/session_run.cpp)
set(DEBUG_CALL_SOURCES
  call/call_args.cpp
  call/call_command.cpp
  call/call_run.cpp
  call/call_text.cpp
  call/routine.cpp)
set(DEBUG_MAIN_SOURCE main.cpp)

# The unit tests, beside the code of each part; one test binary links them all.
set(DEBUG_UNIT_TEST_SOURCES
  isa/assembler_test.cpp
  isa/block_assembler_test.cpp
  isa/decoder_test.cpp
  isa/formatter_test.cpp
  isa/levels_test.cpp
  isa/opcodes_test.cpp
  isa/parser_test.cpp
  isa/quoted_text_test.cpp
  isa/roundtrip_test.cpp
  cpu/cpu_hardware_test.cpp
  cpu/cpu_test.cpp
  dos/psp_test.cpp
  session/golden_test.cpp
  session/labels_test.cpp
  session/line_reader_test.cpp
  session/realdebug_test.cpp
  session/session_text_test.cpp
  call/call_args_test.cpp)

# The host files, the terminal, and the line editor with the two ways of
# reaching libedit (which only the program links, not its tests); with the
# tests whose fixtures are the platform's (POSIX links, FIFOs and signals).
if(WIN32)
  list(APPEND DEBUG_DOS_SOURCES
    dos/host_files_win32.cpp)
  list(APPEND DEBUG_SESSION_SOURCES
    session/terminal_win32.cpp)
  set(DEBUG_LINE_EDITOR_SOURCE
    session/line_editor_win32.cpp)
  list(APPEND DEBUG_UNIT_TEST_SOURCES
    dos/host_files_win32_test.cpp)
elseif(UNIX)
  list(APPEND DEBUG_DOS_SOURCES
    dos/host_files_posix.cpp)
  list(APPEND DEBUG_SESSION_SOURCES
    session/terminal_posix.cpp)
  set(DEBUG_LINE_EDITOR_SOURCE
    session/line_editor_posix.cpp)
  set(DEBUG_LIBEDIT_LOADED_SOURCE
    session/libedit_loaded_posix.cpp)
  set(DEBUG_LIBEDIT_LINKED_SOURCE
    session/libedit_linked_posix.cpp)
  list(APPEND DEBUG_UNIT_TEST_SOURCES
    dos/dos_test.cpp
    dos/host_files_test.cpp
    session/session_files_test.cpp
    session/session_test.cpp)
endif()

foreach(_list DEBUG_ISA_SOURCES DEBUG_CPU_SOURCES DEBUG_DOS_SOURCES DEBUG_SESSION_SOURCES
        DEBUG_CALL_SOURCES
        DEBUG_MAIN_SOURCE DEBUG_LINE_EDITOR_SOURCE DEBUG_LIBEDIT_LOADED_SOURCE
        DEBUG_LIBEDIT_LINKED_SOURCE DEBUG_UNIT_TEST_SOURCES)
  list(TRANSFORM ${_list} PREPEND ${DEBUG_ROOT}/)
endforeach()

# debug_add_parts(PREFIX COMMON) makes PREFIX_isa, PREFIX_cpu, PREFIX_dos,
# PREFIX_session and PREFIX_call, all on top of the shared library COMMON. The include root of
# a part is a folder in the build tree with links to the source folders it may
# use.
function(debug_add_parts prefix common)
  set(_below)
  set(_lower ${common})
  foreach(_part isa cpu dos session call)
    string(TOUPPER ${_part} _upper)
    set(_root ${CMAKE_CURRENT_BINARY_DIR}/${prefix}_include/${_part})
    file(MAKE_DIRECTORY ${_root})
    foreach(_seen IN LISTS _below ITEMS ${_part})
      if(NOT EXISTS ${_root}/${_seen})
        file(CREATE_LINK ${DEBUG_ROOT}/${_seen} ${_root}/${_seen} SYMBOLIC)
      endif()
    endforeach()
    add_library(${prefix}_${_part} STATIC ${DEBUG_${_upper}_SOURCES})
    target_include_directories(${prefix}_${_part} PUBLIC ${_root})
    if(_lower)
      target_link_libraries(${prefix}_${_part} PUBLIC ${_lower})
    endif()
    list(APPEND _below ${_part})
    set(_lower ${prefix}_${_part})
  endforeach()
endfunction()
