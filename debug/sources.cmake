# The debug library's sources by name, the host layer by platform (only POSIX
# so far). Included by debug/CMakeLists.txt and by the fuzzers' build, so both
# build from the same list. Paths are absolute.
set(DEBUG_LIB_SOURCES
  assembler.cpp block_assembler.cpp cpu.cpp cpu_alu.cpp cpu_string.cpp decoder.cpp encoder.cpp
  formatter.cpp labels.cpp opcodes.cpp parser.cpp session.cpp session_run.cpp
  bios.cpp dos.cpp dos_files.cpp host_files.cpp psp.cpp session_files.cpp)
if(UNIX)
  list(APPEND DEBUG_LIB_SOURCES host_files_posix.cpp terminal_posix.cpp)
endif()
list(TRANSFORM DEBUG_LIB_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
