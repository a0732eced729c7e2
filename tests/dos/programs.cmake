# The DOS test programs of list.cmake, for the DOS build (platform/dos),
# which includes this file. Their font table comes from the host build's
# fontgen: MODEX_HOST_BINARY_DIR names that build, by default the folder
# above this one (build/dos in build).
if(NOT MODEX_HOST_BINARY_DIR)
  get_filename_component(MODEX_HOST_BINARY_DIR "${CMAKE_BINARY_DIR}/.." ABSOLUTE)
endif()
set(DOS_TEST_FONTGEN ${MODEX_HOST_BINARY_DIR}/tests/dos/fontgen)
set(DOS_TEST_INCLUDE ${CMAKE_BINARY_DIR}/tests-dos)
add_custom_command(OUTPUT ${DOS_TEST_INCLUDE}/simfont.inc
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DOS_TEST_INCLUDE}
  COMMAND ${DOS_TEST_FONTGEN} ${DOS_TEST_INCLUDE}/simfont.inc
  DEPENDS ${DOS_TEST_FONTGEN}
  COMMENT "Embedding the virtual PC's font table (fontgen of ${MODEX_HOST_BINARY_DIR})")
add_custom_target(dos_test_font DEPENDS ${DOS_TEST_INCLUDE}/simfont.inc)

function(dos_test_program name)
  string(TOUPPER ${name} com)
  string(SUBSTRING ${com} 0 8 com)
  add_dos_program(${com} ${MODEX_ROOT}/tests/dos/${name}.cpp)
  target_include_directories(${com} PRIVATE ${DOS_TEST_INCLUDE})
  add_dependencies(${com} dos_test_font)
endfunction()
include(${MODEX_ROOT}/tests/dos/list.cmake)
