# The boot sectors of QEMU's and Bochs's disks (included by platform/dos):
# boot.S loads a .COM program without DOS, dos.S answers its DOS calls.
# QEMUBOOT.BIN and BOCHSBOOT.BIN (the same loader built for Bochs's ports,
# BOCHS_PORTS in tools/boot/ports.h), in the DOS build's top folder beside
# the programs, are what tools/boot/mkimage.sh puts in front of a program
# to make its disk for tools/qemu/run.sh and tools/bochs/run.sh.
# modex_boot_sectors(DIR) copies them to DIR too, for the programs there.
foreach(pc qemu bochs)
  string(TOUPPER ${pc} upper)
  add_executable(${pc}boot ${MODEX_ROOT}/tools/boot/boot.S ${MODEX_ROOT}/tools/boot/dos.S)
  target_include_directories(${pc}boot PRIVATE ${MODEX_ROOT}/tools/boot)
  target_link_options(${pc}boot PRIVATE -T ${MODEX_ROOT}/tools/boot/boot.ld)
  set_target_properties(${pc}boot PROPERTIES OUTPUT_NAME ${upper}BOOT.elf
    LINK_DEPENDS ${MODEX_ROOT}/tools/boot/boot.ld)
  add_custom_command(TARGET ${pc}boot POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:${pc}boot> ${CMAKE_BINARY_DIR}/${upper}BOOT.BIN
    COMMAND ${CMAKE_COMMAND} -DBOOT=${CMAKE_BINARY_DIR}/${upper}BOOT.BIN -P ${MODEX_ROOT}/tools/boot/bootsize.cmake
    VERBATIM)
endforeach()
target_compile_definitions(bochsboot PRIVATE BOCHS_PORTS)

function(modex_boot_sectors dir)
  foreach(pc qemu bochs)
    string(TOUPPER ${pc} upper)
    add_custom_command(TARGET ${pc}boot POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/${upper}BOOT.BIN ${dir}/${upper}BOOT.BIN
      VERBATIM)
  endforeach()
endfunction()
