# The compiler settings that the project's code and programs of one's own
# share on each of the three builds (host, DOS, page), included by the
# top-level CMakeLists.txt, the DOS build and the installed package.
#
# MODEX_WARNINGS: the warnings every file is compiled with.
set(MODEX_WARNINGS -Wall -Wextra -Wpedantic -Wshadow)

# The public headers, relative to the project's root: what a program of
# one's own may include. The rest of each folder (the libraries' own
# headers, the virtual PC's devices) stays out of its include path.
set(MODEX_PUBLIC_HEADERS graphics/modex.h graphics/modexplus.h mouse/mouse.h keyboard/keyboard.h)
file(GLOB modex_platform_headers RELATIVE ${CMAKE_CURRENT_LIST_DIR}/.. ${CMAKE_CURRENT_LIST_DIR}/../platform/*.h)
list(APPEND MODEX_PUBLIC_HEADERS ${modex_platform_headers})
unset(modex_platform_headers)

# modex_public_include(DIR): DIR holds one header for each public header,
# which includes the tree's own, so that a program's include path names
# DIR and no folder of the tree.
function(modex_public_include dir)
  get_filename_component(root ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/.. REALPATH)
  foreach(header IN LISTS MODEX_PUBLIC_HEADERS)
    file(CONFIGURE OUTPUT ${dir}/${header} CONTENT
      "// ${header} of the modex tree, on a program's include path (cmake/settings.cmake).\n#include \"${root}/${header}\"\n")
  endforeach()
endfunction()

# modex_settings_target(NAME [OPTIMISE FLAGS...]): NAME an interface target
# of the language standard and the warnings, and, where the program's
# project names no build type, FLAGS (the optimisation of the project's
# own default build type) at compile and link time. A program of one's
# own links it (modex_add_program does) and gets what the project's own
# code is compiled with.
function(modex_settings_target name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "OPTIMISE")
  add_library(${name} INTERFACE)
  target_compile_features(${name} INTERFACE cxx_std_20)
  target_compile_options(${name} INTERFACE "$<$<COMPILE_LANGUAGE:CXX>:${MODEX_WARNINGS}>")
  if(arg_OPTIMISE)
    target_compile_options(${name} INTERFACE "$<$<CONFIG:>:${arg_OPTIMISE}>")
    target_link_options(${name} INTERFACE "$<$<CONFIG:>:${arg_OPTIMISE}>")
  endif()
endfunction()
