# Warnings for every target of the project. With HEXWELD_WERROR (on by
# default, and in CI) a warning fails the build; a packager building with a
# newer compiler, whose new warnings the code has not met yet, turns it off:
#   cmake -DHEXWELD_WERROR=OFF ...
option(HEXWELD_WERROR "Treat compiler warnings as errors" ON)
add_compile_options(-Wall -Wextra)
if(HEXWELD_WERROR)
  add_compile_options(-Werror)
endif()
