# The boot sector of Bochs's disks (included by platform/dos): QEMU's
# loader (tools/qemu/boot.S, dos.S) built for Bochs's ports, BOCHS_PORTS
# in tools/qemu/ports.h. BOCHSBOOT.BIN, beside the programs, is what
# tools/bochs/run.sh puts in front of a program to make its disk.
add_executable(bochsboot ${MODEX_ROOT}/tools/qemu/boot.S ${MODEX_ROOT}/tools/qemu/dos.S)
target_include_directories(bochsboot PRIVATE ${MODEX_ROOT}/tools/qemu)
target_compile_definitions(bochsboot PRIVATE BOCHS_PORTS)
target_link_options(bochsboot PRIVATE -T ${MODEX_ROOT}/tools/qemu/boot.ld)
set_target_properties(bochsboot PROPERTIES OUTPUT_NAME BOCHSBOOT.elf
  LINK_DEPENDS ${MODEX_ROOT}/tools/qemu/boot.ld)
add_custom_command(TARGET bochsboot POST_BUILD
  COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:bochsboot> ${CMAKE_BINARY_DIR}/BOCHSBOOT.BIN
  COMMAND ${CMAKE_COMMAND} -DBOOT=${CMAKE_BINARY_DIR}/BOCHSBOOT.BIN -P ${MODEX_ROOT}/tools/qemu/bootsize.cmake
  VERBATIM)
