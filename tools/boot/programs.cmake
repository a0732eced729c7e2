# The boot sector of QEMU's disks (included by platform/dos): boot.S
# loads a .COM program without DOS, dos.S answers its DOS calls.
# QEMUBOOT.BIN, beside the programs, is what tools/boot/mkimage.sh puts in
# front of a program to make its disk.
add_executable(qemuboot ${MODEX_ROOT}/tools/boot/boot.S ${MODEX_ROOT}/tools/boot/dos.S)
target_include_directories(qemuboot PRIVATE ${MODEX_ROOT}/tools/boot)
target_link_options(qemuboot PRIVATE -T ${MODEX_ROOT}/tools/boot/boot.ld)
set_target_properties(qemuboot PROPERTIES OUTPUT_NAME QEMUBOOT.elf
  LINK_DEPENDS ${MODEX_ROOT}/tools/boot/boot.ld)
add_custom_command(TARGET qemuboot POST_BUILD
  COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:qemuboot> ${CMAKE_BINARY_DIR}/QEMUBOOT.BIN
  COMMAND ${CMAKE_COMMAND} -DBOOT=${CMAKE_BINARY_DIR}/QEMUBOOT.BIN -P ${MODEX_ROOT}/tools/boot/bootsize.cmake
  VERBATIM)

# The boot sector of Bochs's disks (included by platform/dos): the same
# loader (tools/boot/boot.S, dos.S) built for Bochs's ports, BOCHS_PORTS
# in tools/boot/ports.h. BOCHSBOOT.BIN, beside the programs, is what
# tools/bochs/run.sh puts in front of a program to make its disk.
add_executable(bochsboot ${MODEX_ROOT}/tools/boot/boot.S ${MODEX_ROOT}/tools/boot/dos.S)
target_include_directories(bochsboot PRIVATE ${MODEX_ROOT}/tools/boot)
target_compile_definitions(bochsboot PRIVATE BOCHS_PORTS)
target_link_options(bochsboot PRIVATE -T ${MODEX_ROOT}/tools/boot/boot.ld)
set_target_properties(bochsboot PROPERTIES OUTPUT_NAME BOCHSBOOT.elf
  LINK_DEPENDS ${MODEX_ROOT}/tools/boot/boot.ld)
add_custom_command(TARGET bochsboot POST_BUILD
  COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:bochsboot> ${CMAKE_BINARY_DIR}/BOCHSBOOT.BIN
  COMMAND ${CMAKE_COMMAND} -DBOOT=${CMAKE_BINARY_DIR}/BOCHSBOOT.BIN -P ${MODEX_ROOT}/tools/boot/bootsize.cmake
  VERBATIM)
