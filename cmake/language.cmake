# The language and build settings of every build of the project: C++20 without
# compiler extensions, and RelWithDebInfo unless a build type is given. The
# top-level build and the fuzz build both include this file.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE RelWithDebInfo)
endif()
