# add_dos_program(NAME SOURCE...) and add_user_dos_program(NAME SOURCE...):
# NAME.COM from the sources linked with the start-up code, the platform and
# the graphics, mouse and keyboard libraries (the targets modex_dos_platform,
# modex_dos_graphics, modex_dos_mouse, modex_dos_keyboard). Included by the
# tree's DOS build (CMakeLists.txt here) and by the installed package's
# (programs/CMakeLists.txt), which take those targets from the installed
# libraries.
#
# add_dos_program: one of the project's own programs, its target NAME,
# NAME.COM in MODEX_DOS_OUTPUT_DIR (by default this build's top folder);
# relative sources from the folder of the file that calls it.
# add_user_dos_program: a program of modex_add_program(), NAME.COM in this
# build's top folder, its target program_NAME, so that no name of the
# project's own takes one of a program's; its sources are absolute.
# NAME: up to eight letters, digits or '_', written in upper case.
set(MODEX_DOS_LINKER_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/com.ld)
set(MODEX_DOS_COMSIZE ${CMAKE_CURRENT_LIST_DIR}/comsize.cmake)

function(modex_dos_executable target upper dir)
  add_executable(${target} ${ARGN} $<TARGET_OBJECTS:modex_dos_platform>)
  target_link_libraries(${target} PRIVATE modex_dos_graphics modex_dos_mouse modex_dos_keyboard)
  target_link_options(${target} PRIVATE -T ${MODEX_DOS_LINKER_SCRIPT} -Wl,-Map,${dir}/${upper}.map)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${upper}.elf RUNTIME_OUTPUT_DIRECTORY ${dir}
    LINK_DEPENDS ${MODEX_DOS_LINKER_SCRIPT})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:${target}> ${dir}/${upper}.COM
    COMMAND ${CMAKE_COMMAND} -DCOM=${dir}/${upper}.COM -P ${MODEX_DOS_COMSIZE}
    VERBATIM)
endfunction()

function(modex_dos_check_name caller name)
  if(NOT name MATCHES "^[A-Za-z0-9_]+$" OR name MATCHES "^.........")
    message(FATAL_ERROR "${caller}: ${name} is not a DOS file name of up to eight characters")
  endif()
endfunction()

function(add_dos_program name)
  modex_dos_check_name(add_dos_program ${name})
  string(TOUPPER ${name} upper)
  set(sources)
  foreach(source IN LISTS ARGN)
    get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_LIST_DIR}")
    list(APPEND sources "${source}")
  endforeach()
  set(dir ${CMAKE_BINARY_DIR})
  if(MODEX_DOS_OUTPUT_DIR)
    set(dir ${MODEX_DOS_OUTPUT_DIR})
  endif()
  modex_dos_executable(${name} ${upper} ${dir} ${sources})
  target_include_directories(${name} PRIVATE ${MODEX_ROOT})
endfunction()

function(add_user_dos_program name)
  modex_dos_check_name(modex_add_program ${name})
  string(TOUPPER ${name} upper)
  if(TARGET program_${upper})
    message(FATAL_ERROR "modex_add_program(${name}): a second program ${upper}.COM")
  endif()
  modex_dos_executable(program_${upper} ${upper} ${CMAKE_BINARY_DIR} ${ARGN})
  target_link_libraries(program_${upper} PRIVATE modex_settings)
endfunction()
