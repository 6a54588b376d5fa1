# The language and build settings of every build of the project: C++20 without
# compiler extensions, RelWithDebInfo unless a build type is given, and room
# for clang's constant evaluation. The top-level build and the fuzz build both
# include this file.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE RelWithDebInfo)
endif()
# clang stops a constant evaluation after a million steps; the instruction
# table's compile-time checks (every name in the table and every table name in
# the instruction set's lists) take more.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_compile_options(-fconstexpr-steps=100000000)
endif()
