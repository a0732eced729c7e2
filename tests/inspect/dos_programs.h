// The DOS test programs' entries on the virtual PC, every one that tests/dos
// lists (the table is made by the build).
#ifndef TESTS_INSPECT_DOS_PROGRAMS_H
#define TESTS_INSPECT_DOS_PROGRAMS_H

struct DosTestProgram {
    const char *name;
    int (*entry)();
};
extern const DosTestProgram dos_test_programs[];
extern const int dos_test_program_count;

#endif
