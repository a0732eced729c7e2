# Real-mode DOS .COM programs for a 386 or later with the system's GCC:
# 16-bit code (-m16: 32-bit instructions with operand and address size
# prefixes, pointers as offsets in DS), no C library, no start files. The
# start-up code, linker script and runtime routines are in platform/dos.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)

set(CMAKE_CXX_COMPILER g++)
set(CMAKE_ASM_COMPILER gcc)
# The compiler checks cannot link a program without the start-up code.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(MODEX_DOS_CODE_FLAGS
  "-m16 -march=i386 -ffreestanding -fno-pic -fno-pie -fno-stack-protector -fcf-protection=none")
# Size first: -Os; functions inlined when called once or declared inline,
# not because GCC judges them small (it judges by 32-bit code, where the
# prefixes fall on other instructions); no loop header copies; data
# aligned only as the ABI requires. Arguments go in EAX, EDX, ECX and the
# callee pops the rest (-mrtd). partial_reg_stall keeps 16-bit moves and
# arithmetic 16-bit instead of widening them to 32 bits, which in 16-bit
# code costs a prefix byte rather than saving one. platform/dos compiles
# the routines that run once a pixel or a byte for speed and adds
# link-time optimisation (its README.md has the sizes).
set(CMAKE_CXX_FLAGS_INIT
  "${MODEX_DOS_CODE_FLAGS} -Os -mregparm=3 -mrtd -mtune-ctrl=partial_reg_stall -malign-data=abi \
-fno-inline-small-functions -fno-tree-ch -mpreferred-stack-boundary=2 -fomit-frame-pointer \
-fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-asynchronous-unwind-tables -fno-unwind-tables \
-ffunction-sections -fdata-sections")
set(CMAKE_ASM_FLAGS_INIT "${MODEX_DOS_CODE_FLAGS}")
set(CMAKE_EXE_LINKER_FLAGS_INIT
  "-m16 -nostdlib -static -no-pie -Wl,--gc-sections -Wl,--build-id=none -Wl,--no-warn-rwx-segments")

find_program(CMAKE_OBJCOPY objcopy REQUIRED)
