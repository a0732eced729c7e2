# Prints the size of a .COM file (-DCOM=path) and fails when it cannot be
# loaded: DOS puts the image at offset 0x100 of one 64 KiB segment.
file(SIZE "${COM}" size)
get_filename_component(name "${COM}" NAME)
message(STATUS "${name}: ${size} bytes")
if(size GREATER 65280)
  message(FATAL_ERROR "${name} is larger than 65280 bytes")
endif()
