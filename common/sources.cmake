# The small library that hexweld, debug and the differential tests share: facts
# that must not differ between them (ASCII and hex digits, the names of the
# 8086's and the 8087's instructions, how a DOS name is looked up in a host
# folder, code page 437 and UTF-8, the hints for a rejected line, whether the user's locale is UTF-8, the
# source lines that reach the debugger, the loader's code lines). It depends on nothing but the standard library and the
# host's C interface. Its include root holds a link to this folder only, so
# its headers are named "common/...".
set(COMMON_ROOT ${CMAKE_CURRENT_LIST_DIR})

set(COMMON_SOURCES
  cp437.cpp
  dos_names.cpp
  mnemonics.cpp
  rejection_hint.cpp
  source_lines.cpp)
set(COMMON_UNIT_TEST_SOURCES
  mnemonics_test.cpp
  rejection_hint_test.cpp
  source_lines_test.cpp
  utf8_test.cpp)

# The host parts: the DOS-name look-up in a host folder and the locale's
# character set, with their tests.
if(WIN32)
  list(APPEND COMMON_SOURCES
    dos_names_win32.cpp
    text_locale_win32.cpp)
  list(APPEND COMMON_UNIT_TEST_SOURCES
    dos_names_win32_test.cpp)
elseif(UNIX)
  list(APPEND COMMON_SOURCES
    dos_names_posix.cpp
    text_locale_posix.cpp)
  # The code page is checked against the C library's iconv there.
  list(APPEND COMMON_UNIT_TEST_SOURCES
    cp437_test.cpp
    dos_names_test.cpp
    text_locale_posix_test.cpp)
endif()

foreach(_list COMMON_SOURCES COMMON_UNIT_TEST_SOURCES)
  list(TRANSFORM ${_list} PREPEND ${COMMON_ROOT}/)
endforeach()

# common_add_library(NAME) makes the library NAME from the list above.
function(common_add_library name)
  set(_root ${CMAKE_CURRENT_BINARY_DIR}/${name}_include)
  file(MAKE_DIRECTORY ${_root})
  if(NOT EXISTS ${_root}/common)
    file(CREATE_LINK ${COMMON_ROOT} ${_root}/common SYMBOLIC)
  endif()
  if(COMMON_SOURCES)
    add_library(${name} STATIC ${COMMON_SOURCES})
    target_include_directories(${name} PUBLIC ${_root})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${_root})
  endif()
endfunction()
