# The DOS test programs, each named once here. NAME is the source
# tests/dos/NAME.cpp, the .COM (the first eight letters of NAME in capitals,
# built by programs.cmake for the DOS build), the entry NAME_main that
# dos-pc-run calls on the virtual PC, and the tests <pc>.NAME of the PCs
# listed after ON, which compare the program's dump with the virtual PC's
# (CMakeLists.txt; the options of a test that needs any are kept there).
# A program listed without PCs is judged by a script of its own (its test
# in CMakeLists.txt); one marked DOS_ONLY has no dos-pc-run entry either.
#
#   dos_test_program(NAME [ON PC...] [DOS_ONLY])
dos_test_program(drawing    ON dosbox qemu bochs)
dos_test_program(primitives ON dosbox qemu bochs)
dos_test_program(biosstate  ON dosbox qemu bochs)
dos_test_program(cursor     ON dosbox qemu bochs)
dos_test_program(mousedrv   ON dosbox)
dos_test_program(services   ON dosbox)
dos_test_program(biosclock  ON dosbox qemu bochs)
dos_test_program(bioskeys   ON dosbox qemu bochs)
dos_test_program(retrace)
dos_test_program(views)
dos_test_program(vectors    ON dosbox qemu bochs)
dos_test_program(pitmodes   ON dosbox qemu bochs)
dos_test_program(fmdetect   ON dosbox)
dos_test_program(mouselive  DOS_ONLY)
dos_test_program(clicks)
dos_test_program(scanout    DOS_ONLY)
