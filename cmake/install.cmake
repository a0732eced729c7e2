# The installed package (cmake --install BUILD --prefix P, and the Debian
# package of the same files, cpack -G DEB), included by the top-level
# CMakeLists.txt: a project elsewhere says find_package(modex REQUIRED) and
# modex_add_program(NAME SOURCE...) and gets the runner NAME, NAME.COM
# (the `dos` target) and, under emcmake, the page NAME.html.
#
#   include/modex/             the public headers (cmake/settings.cmake),
#                              machine-dos/ the DOS build's pc_machine.h
#                              (the virtual PC has none), runner/runner.h
#   lib/                       the virtual PC's libraries (modex::sim,
#                              ::graphics, ::mouse, ::keyboard, ::hostio,
#                              ::inspect, ::runner) and ::settings
#   lib/modex/dos/             the DOS build's libraries and platform objects
#   lib/cmake/modex/           the package: modex-config.cmake, the targets
#                              of both machines, modex_add_program
#   share/modex/dos/           the DOS toolchain, linker script, program
#                              rules, and programs/, the DOS build of a
#                              project's programs
#   share/modex/boot/          QEMUBOOT.BIN and BOCHSBOOT.BIN
#   share/modex/tools/         the test PCs' runners, bin/modex-dosbox,
#                              bin/modex-qemu, bin/modex-bochs
#   share/modex/source/        the libraries' sources with the page's files
#                              (web/: HTML, CSS, script, the font's
#                              generator), which the page build of a
#                              project builds as a part of it
include(CMakePackageConfigHelpers)
set(MODEX_CMAKE_DIR lib/cmake/modex)

# The headers.
foreach(header IN LISTS MODEX_PUBLIC_HEADERS)
  get_filename_component(dir ${header} DIRECTORY)
  install(FILES ${header} DESTINATION include/modex/${dir})
endforeach()
install(FILES runner/runner.h DESTINATION include/modex/runner)

# The virtual PC's libraries and the settings target, as modex::NAME.
set(libs sim graphics mouse keyboard hostio inspect runner settings)
foreach(lib IN LISTS libs)
  set_target_properties(modex_${lib} PROPERTIES EXPORT_NAME ${lib})
endforeach()
list(TRANSFORM libs PREPEND modex_)
install(TARGETS ${libs} EXPORT modex ARCHIVE DESTINATION lib)
install(EXPORT modex NAMESPACE modex:: DESTINATION ${MODEX_CMAKE_DIR} FILE modex-targets.cmake)
unset(libs)

# The DOS build's part: its own install rules (platform/dos/CMakeLists.txt)
# run with these. Its libraries are built by the default build here
# (modex_dos_libraries), so that an install after `cmake --build` has them.
ExternalProject_Add_StepTargets(dos configure)
add_custom_target(modex_dos_libraries ALL
  COMMAND ${CMAKE_COMMAND} --build ${CMAKE_CURRENT_BINARY_DIR}/dos --target modex_dos_libraries
  COMMENT "The DOS libraries and boot sectors of the installed package"
  USES_TERMINAL)
add_dependencies(modex_dos_libraries dos-configure)
install(CODE "
  if(NOT EXISTS \"${CMAKE_CURRENT_BINARY_DIR}/dos/cmake_install.cmake\")
    message(FATAL_ERROR \"the DOS build is not configured: cmake --build ${CMAKE_CURRENT_BINARY_DIR} first\")
  endif()
  # the DOS build has no build type
  set(modex_config \"\${CMAKE_INSTALL_CONFIG_NAME}\")
  set(CMAKE_INSTALL_CONFIG_NAME \"\")
  include(\"${CMAKE_CURRENT_BINARY_DIR}/dos/cmake_install.cmake\")
  set(CMAKE_INSTALL_CONFIG_NAME \"\${modex_config}\")")

# modex_add_program and the package's configuration.
set(MODEX_INSTALLED_WINDOW ${MODEX_WINDOW})
configure_package_config_file(cmake/modex-config.cmake.in ${CMAKE_CURRENT_BINARY_DIR}/modex-config.cmake
  INSTALL_DESTINATION ${MODEX_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/modex-config-version.cmake
  COMPATIBILITY SameMinorVersion ARCH_INDEPENDENT)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/modex-config.cmake ${CMAKE_CURRENT_BINARY_DIR}/modex-config-version.cmake
  cmake/modex.cmake web/program.cmake DESTINATION ${MODEX_CMAKE_DIR})

# The test PCs' runners with what they source and call, and a command for
# each on the PATH.
install(FILES tools/pc.sh DESTINATION share/modex/tools)
install(PROGRAMS tools/xvfb.sh DESTINATION share/modex/tools)  # sourced by the runners
install(PROGRAMS tools/dosbox/run.sh DESTINATION share/modex/tools/dosbox)
install(PROGRAMS tools/qemu/run.sh DESTINATION share/modex/tools/qemu)
install(PROGRAMS tools/bochs/run.sh tools/bochs/shot.sh DESTINATION share/modex/tools/bochs)
install(PROGRAMS tools/boot/mkimage.sh DESTINATION share/modex/tools/boot)
foreach(pc dosbox qemu bochs)
  string(REPLACE PC ${pc} command [[#!/bin/sh
# modex-PC: a DOS program on the test PC PC (share/modex/tools/PC/run.sh); --help says how.
exec "$(dirname "$(readlink -f "$0")")/../share/modex/tools/PC/run.sh" "$@"
]])
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/commands/modex-${pc} CONTENT "${command}" @ONLY)
  install(PROGRAMS ${CMAKE_CURRENT_BINARY_DIR}/commands/modex-${pc} DESTINATION bin)
endforeach()

# The sources the page build of a project builds (modex-config.cmake),
# with the page's files.
install(FILES CMakeLists.txt DESTINATION share/modex/source)
install(DIRECTORY cmake platform graphics mouse keyboard hostio inspect runner demo web
  DESTINATION share/modex/source
  PATTERN tests EXCLUDE PATTERN README.md EXCLUDE)
install(DIRECTORY tools/fontgen tools/boot DESTINATION share/modex/source/tools)

# The Debian package (cpack -G DEB): these files under /usr, with what
# building a program of one's own needs as its dependencies and the test
# PCs as recommendations.
set(CPACK_PACKAGE_NAME modex)
set(CPACK_PACKAGE_VENDOR modex)
set(CPACK_PACKAGE_CONTACT "modex developers <modex@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "planar 320x240 VGA graphics, mouse and keyboard libraries for DOS, a virtual PC and the web")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "cmake (>= 3.21), make | ninja-build, g++, binutils, libpng-dev, zlib1g-dev, libgif-dev, libelf-dev, seabios")
if(MODEX_WINDOW)
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libsdl2-dev")
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "dosbox, qemu-system-x86, bochs, bochs-x, bochsbios, vgabios, xvfb, imagemagick")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "emscripten, nodejs")
set(CPACK_GENERATOR DEB)
include(CPack)
