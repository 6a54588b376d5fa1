# The small library that hexweld, debug and the differential tests share: facts
# that must not differ between them (ASCII and hex digits, the source lines
# that reach the debugger). It depends on
# nothing but the standard library. Its include root holds a link to this
# folder only, so its headers are named "common/...".
set(COMMON_ROOT ${CMAKE_CURRENT_LIST_DIR})
set(COMMON_SOURCES source_lines.cpp)
# The tests of the library, linked into hexweld's unit test binary.
set(COMMON_TEST_SOURCES source_lines_test.cpp)
list(TRANSFORM COMMON_SOURCES PREPEND ${COMMON_ROOT}/)
list(TRANSFORM COMMON_TEST_SOURCES PREPEND ${COMMON_ROOT}/)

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
