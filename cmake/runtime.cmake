# How the two programs are linked. hexweld starts debug once per conversion,
# so start-up time counts: with the C++ run-time linked in (not the whole
# program: glibc's name services and dlopen do not mix with -static) a program
# starts in half the time, and debug opens libedit only when it reads from a
# terminal. A packager who wants the shared run-time, or libedit as an
# ordinary dependency, turns these off:
#   cmake -DHEXWELD_STATIC_RUNTIME=OFF -DDEBUG_LOAD_LIBEDIT=OFF ...
# Sanitizer builds turn both off (the sanitizers' run-time wants the shared
# libraries), and so does the fuzz build.
set(_hexweld_runtime_default ON)
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize")
  set(_hexweld_runtime_default OFF)
endif()
option(HEXWELD_STATIC_RUNTIME "Link libstdc++ and libgcc statically into hexweld and debug"
       ${_hexweld_runtime_default})
option(DEBUG_LOAD_LIBEDIT "debug opens libedit at a terminal only, instead of linking it"
       ${_hexweld_runtime_default})
unset(_hexweld_runtime_default)

include(CheckLinkerFlag)
check_linker_flag(CXX "-static-libstdc++" HEXWELD_LINKER_TAKES_STATIC_LIBSTDCXX)
check_linker_flag(CXX "-Wl,--as-needed" HEXWELD_LINKER_TAKES_AS_NEEDED)

# hexweld_link_runtime(TARGET): the run-time as the options say, and no
# library the program does not use (libm comes with the compiler's defaults).
function(hexweld_link_runtime target)
  if(HEXWELD_STATIC_RUNTIME AND HEXWELD_LINKER_TAKES_STATIC_LIBSTDCXX)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
  if(HEXWELD_LINKER_TAKES_AS_NEEDED)
    target_link_options(${target} PRIVATE -Wl,--as-needed)
  endif()
endfunction()
