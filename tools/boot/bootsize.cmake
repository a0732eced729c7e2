# Checks that BOOT is one sector ending in the boot signature.
file(SIZE ${BOOT} size)
file(READ ${BOOT} tail OFFSET 510 HEX)
if(NOT size EQUAL 512 OR NOT tail STREQUAL "55aa")
  message(FATAL_ERROR "${BOOT}: ${size} bytes, not a boot sector of 512 ending in 55 AA")
endif()
