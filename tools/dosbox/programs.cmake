# DOS programs for looking at DOSBox itself (included by platform/dos).

# DEMOSHOT: the demonstration program, holding its last picture for a few
# seconds before it returns to text mode, so that it can be photographed.
add_dos_program(DEMOSHOT ${MODEX_ROOT}/demo/demo.cpp demoshot.cpp)
target_compile_definitions(DEMOSHOT PRIVATE settext=held_settext)

# DACPROBE: every 6-bit DAC level of each channel on the screen at once.
add_dos_program(DACPROBE dacprobe.cpp)
