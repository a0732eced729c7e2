# The boot sector of QEMU's disks (included by platform/dos): boot.S
# loads a .COM program without DOS, dos.S answers its DOS calls.
# QEMUBOOT.BIN, beside the programs, is what tools/qemu/mkimage.sh puts in
# front of a program to make its disk.
add_executable(qemuboot ${MODEX_ROOT}/tools/qemu/boot.S ${MODEX_ROOT}/tools/qemu/dos.S)
target_include_directories(qemuboot PRIVATE ${MODEX_ROOT}/tools/qemu)
target_link_options(qemuboot PRIVATE -T ${MODEX_ROOT}/tools/qemu/boot.ld)
set_target_properties(qemuboot PROPERTIES OUTPUT_NAME QEMUBOOT.elf
  LINK_DEPENDS ${MODEX_ROOT}/tools/qemu/boot.ld)
add_custom_command(TARGET qemuboot POST_BUILD
  COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:qemuboot> ${CMAKE_BINARY_DIR}/QEMUBOOT.BIN
  COMMAND ${CMAKE_COMMAND} -DBOOT=${CMAKE_BINARY_DIR}/QEMUBOOT.BIN -P ${MODEX_ROOT}/tools/qemu/bootsize.cmake
  VERBATIM)
