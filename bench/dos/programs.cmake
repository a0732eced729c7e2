# BENCH.COM: graphics routines against a bare rep stosb, timed by the BIOS
# tick count; run by tools/dosbox/bench.sh (target dos-bench).
add_dos_program(BENCH bench.cpp)
