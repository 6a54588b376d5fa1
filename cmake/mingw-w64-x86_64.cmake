# Cross build for 64-bit Windows with Debian's mingw-w64 compiler, posix
# thread model (std::thread and GoogleTest need it):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The programs are linked statically, so they run without any DLL beside them.
# Tests run under wine through tools/wine_run.sh (see tools/windows_test.sh).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${_triplet}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# The C library's localtime_r and gmtime_r, as on POSIX systems.
set(CMAKE_CXX_FLAGS_INIT "-D_POSIX_THREAD_SAFE_FUNCTIONS")

# ctest and GoogleTest's discovery start the Windows programs through wine.
get_filename_component(_root ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${_root}/tools/wine_run.sh)
# Wine shows the Linux file system as drive Z:, so the tests find the
# repository's test data at Z:/work/... wherever their current folder is.
set(HEXWELD_TEST_ROOT "Z:")
# Static libraries only: libz.a, not the import library of a DLL.
set(ZLIB_USE_STATIC_LIBS ON)
