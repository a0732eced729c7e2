# modex_add_program(NAME SOURCE...): a program written against graphics/,
# mouse/, keyboard/ and platform/pc.h, built for both machines:
#   NAME      the host runner with the program (window, headless pictures,
#             mouse scripts: NAME --help)
#   NAME.COM  the same program for DOS, in <build>/dos by the `dos` target
# and in the page build (emcmake cmake) NAME.html, NAME.js and NAME.wasm,
# the program in a web page (web/program.cmake).
# NAME: up to eight letters, digits or '_' (a DOS file name), not the
# name of one of the project's own DOS programs (refused with a message). The sources
# are taken relative to the calling CMakeLists.txt; their main() is the
# program's entry. Include this file after the libraries are defined; it
# may then be called from any folder, also of a parent project that took
# this one in with add_subdirectory().

# The project's own DOS programs, NAME.COM in <build>/dos, which a program
# of one's own must not be named like: read from the files that add them
# (add_dos_program lines, the test programs of tests/dos/list.cmake, the
# boot sectors), so that the list is never a second copy.
function(modex_own_dos_programs out)
  set(root ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/..)
  set(names)
  foreach(file platform/dos/CMakeLists.txt bench/dos/programs.cmake tools/dosbox/programs.cmake)
    file(STRINGS ${root}/${file} lines REGEX "^add_dos_program\\([A-Za-z0-9_]+ ")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^add_dos_program\\(([A-Za-z0-9_]+) .*" "\\1" name "${line}")
      list(APPEND names ${name})
    endforeach()
  endforeach()
  file(STRINGS ${root}/tests/dos/list.cmake lines REGEX "^dos_test_program\\([a-z0-9_]+")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^dos_test_program\\(([a-z0-9_]+).*" "\\1" name "${line}")
    string(SUBSTRING ${name} 0 8 name)
    list(APPEND names ${name})
  endforeach()
  file(STRINGS ${root}/tools/boot/programs.cmake lines REGEX "OUTPUT_NAME [A-Z]+\\.elf")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE ".*OUTPUT_NAME ([A-Z]+)\\.elf.*" "\\1" name "${line}")
    list(APPEND names ${name})
  endforeach()
  list(TRANSFORM names TOUPPER)
  set(${out} ${names} PARENT_SCOPE)
endfunction()
modex_own_dos_programs(own)
set_property(GLOBAL PROPERTY MODEX_OWN_DOS_PROGRAMS "${own}")

# What the function needs from this project, kept where any folder's call
# finds it.
set_property(GLOBAL PROPERTY MODEX_USER_DOS_PROGRAMS "${CMAKE_CURRENT_BINARY_DIR}/dos-user-programs.cmake")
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
  target_link_libraries(${name}_program PUBLIC modex_graphics modex_mouse modex_keyboard)
  set(entry "${CMAKE_CURRENT_BINARY_DIR}/${name}_entry.cpp")
  file(CONFIGURE OUTPUT "${entry}" CONTENT
"// The runner's entry for ${name} (made by modex_add_program).
#include \"runner/runner.h\"
int ${name}_main();
int main(int argc, char **argv) { return runner::run_program(\"${name}\", ${name}_main, argc, argv); }
")
  add_executable(${name} "${entry}")
  target_link_libraries(${name} PRIVATE ${name}_program modex_runner)
  if(EMSCRIPTEN)
    modex_web_page(${name})
  endif()

  # the DOS build adds NAME.COM from the same sources
  set_property(GLOBAL APPEND_STRING PROPERTY MODEX_USER_DOS_LINES "add_user_dos_program(${upper} \"${sources}\")\n")
endfunction()
