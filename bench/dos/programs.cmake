# BENCH.COM: graphics routines against a bare rep stosb, timed by the BIOS
# tick count; run by tools/dosbox/bench.sh (target dos-bench). It prints the
# accesses the host build's dos-bench-accesses counted, when that build
# made them (bench/dos/CMakeLists.txt).
add_dos_program(BENCH bench.cpp)
if(NOT MODEX_HOST_BINARY_DIR)
  get_filename_component(MODEX_HOST_BINARY_DIR "${CMAKE_BINARY_DIR}/.." ABSOLUTE)
endif()
target_include_directories(BENCH PRIVATE ${MODEX_HOST_BINARY_DIR}/bench/dos)
