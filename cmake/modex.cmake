# modex_add_program(NAME SOURCE...): a program written against graphics/,
# mouse/, keyboard/ and platform/pc.h, built for both machines:
#   NAME      the host runner with the program (window, headless pictures,
#             mouse scripts: NAME --help)
#   NAME.COM  the same program for DOS, in <build>/dos by the `dos` target
# and in the page build (emcmake cmake) NAME.html, NAME.js and NAME.wasm,
# the program in a web page (web/program.cmake).
# NAME: up to eight letters, digits or '_' (a DOS file name), not "demo"
# (DEMO.COM, the demonstration program, is built beside the programs when
# this project is built on its own; refused with a message). The sources
# are taken relative to the calling CMakeLists.txt; their main() is the
# program's entry. Every build compiles them with the project's settings,
# the target modex::settings (cmake/settings.cmake): the language
# standard, the warnings and, where the project names no build type, the
# optimisation of the project's own default one. Their include path holds
# the public headers only.
#
# Included after the libraries are defined, by this project's
# CMakeLists.txt (also as a part of another project, add_subdirectory or
# FetchContent) and by the installed package's modex-config.cmake
# (find_package(modex)); the function may then be called from any folder.

# The targets by the names a project of one's own links them by, as the
# installed package has them.
foreach(lib sim graphics mouse keyboard hostio inspect runner settings)
  if(TARGET modex_${lib} AND NOT TARGET modex::${lib})
    add_library(modex::${lib} ALIAS modex_${lib})
  endif()
endforeach()

# The names a program of one's own must not take: the project's own DOS
# programs in the same folder as its NAME.COM (the test and benchmark
# programs build in a folder of their own).
set_property(GLOBAL PROPERTY MODEX_OWN_DOS_PROGRAMS DEMO)

# What the function needs, kept where any folder's call finds it.
if(NOT DEFINED MODEX_DOS_PROGRAM_LIST)
  set(MODEX_DOS_PROGRAM_LIST "${CMAKE_CURRENT_BINARY_DIR}/dos-user-programs.cmake")
endif()
set_property(GLOBAL PROPERTY MODEX_USER_DOS_PROGRAMS "${MODEX_DOS_PROGRAM_LIST}")
set_property(GLOBAL PROPERTY MODEX_SIM_PROGRAM_FLAGS "${MODEX_SIM_PROGRAM_FLAGS}")
set_property(GLOBAL PROPERTY MODEX_USER_DOS_LINES "")

# The DOS build includes this file; it is rewritten only when it changes,
# so that the DOS build is configured again only then.
# At the end of the top folder, after every call, also a parent project's.
function(modex_write_dos_programs)
  get_property(lines GLOBAL PROPERTY MODEX_USER_DOS_LINES)
  get_property(file GLOBAL PROPERTY MODEX_USER_DOS_PROGRAMS)
  file(WRITE "${file}.new" "# written by modex_add_program(); read by the DOS build\n${lines}")
  configure_file("${file}.new" "${file}" COPYONLY)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL modex_write_dos_programs)

function(modex_add_program name)
  if(NOT name MATCHES "^[A-Za-z0-9_]+$" OR name MATCHES "^.........")
    message(FATAL_ERROR "modex_add_program: ${name} is not a DOS file name of up to eight characters")
  endif()
  if(NOT ARGN)
    message(FATAL_ERROR "modex_add_program(${name}): no sources")
  endif()
  string(TOUPPER ${name} upper)
  get_property(own GLOBAL PROPERTY MODEX_OWN_DOS_PROGRAMS)
  if(upper IN_LIST own)
    list(JOIN own ", " taken)
    message(FATAL_ERROR "modex_add_program(${name}): ${upper}.COM is the name of one of modex's own DOS "
      "programs; give the program another name (taken: ${taken})")
  endif()
  set(sources)
  foreach(source IN LISTS ARGN)
    get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND sources "${source}")
  endforeach()

  # the program on the virtual PC: its main() renamed, called by the runner
  get_property(flags GLOBAL PROPERTY MODEX_SIM_PROGRAM_FLAGS)
  add_library(${name}_program STATIC ${sources})
  target_compile_definitions(${name}_program PRIVATE main=${name}_main)
  target_compile_options(${name}_program PRIVATE ${flags})
  target_link_libraries(${name}_program PUBLIC modex::graphics modex::mouse modex::keyboard PRIVATE modex::settings)
  set(entry "${CMAKE_CURRENT_BINARY_DIR}/${name}_entry.cpp")
  file(CONFIGURE OUTPUT "${entry}" CONTENT
"// The runner's entry for ${name} (made by modex_add_program).
#include \"runner/runner.h\"
int ${name}_main();
int main(int argc, char **argv) { return runner::run_program(\"${name}\", ${name}_main, argc, argv); }
")
  add_executable(${name} "${entry}")
  target_link_libraries(${name} PRIVATE ${name}_program modex::runner modex::settings)
  if(EMSCRIPTEN)
    modex_web_page(${name})
  endif()

  # the DOS build adds NAME.COM from the same sources
  set_property(GLOBAL APPEND_STRING PROPERTY MODEX_USER_DOS_LINES "add_user_dos_program(${upper} \"${sources}\")\n")
endfunction()
