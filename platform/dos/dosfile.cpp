// DOS's file calls of platform/pc.h on a real-mode PC: INT 0x21 with the
// name or buffer in DS:DX, DS being the program's own segment already.
// Carry set: AX holds DOS's error code.
#include "../pc.h"

namespace {

// INT 0x21 with AX, BX, CX, DX in and out; the error code, or 0.
uint16_t dos(uint16_t &ax, uint16_t &bx, uint16_t &cx, uint16_t &dx) {
    uint16_t failed;
    asm volatile("pushw %%gs\n\t"  // kept for pc_machine.h
                 "int $0x21\n\t"
                 "popw %%gs\n\t"
                 "sbbw %[f], %[f]"
                 : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), [f] "=r"(failed)
                 :
                 : "memory", "cc");  // DOS keeps SI, DI and BP for these functions
    return failed ? ax : 0;
}

uint16_t address(const void *p) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p)); }

} // namespace

uint16_t doscreate(const char *name, uint16_t attributes, uint16_t *handle) {
    uint16_t ax = 0x3C00, bx = 0, cx = attributes, dx = address(name);
    uint16_t e = dos(ax, bx, cx, dx);
    if (!e)
        *handle = ax;
    return e;
}

uint16_t dosopen(const char *name, uint8_t mode, uint16_t *handle) {
    uint16_t ax = static_cast<uint16_t>(0x3D00 | mode), bx = 0, cx = 0, dx = address(name);
    uint16_t e = dos(ax, bx, cx, dx);
    if (!e)
        *handle = ax;
    return e;
}

uint16_t dosread(uint16_t handle, void *buffer, uint16_t count, uint16_t *done) {
    uint16_t ax = 0x3F00, bx = handle, cx = count, dx = address(buffer);
    uint16_t e = dos(ax, bx, cx, dx);
    if (!e)
        *done = ax;
    return e;
}

uint16_t doswrite(uint16_t handle, const void *buffer, uint16_t count, uint16_t *done) {
    uint16_t ax = 0x4000, bx = handle, cx = count, dx = address(buffer);
    uint16_t e = dos(ax, bx, cx, dx);
    if (!e)
        *done = ax;
    return e;
}

uint16_t dosseek(uint16_t handle, int32_t offset, uint8_t origin, uint32_t *position) {
    uint32_t o = static_cast<uint32_t>(offset);
    uint16_t ax = static_cast<uint16_t>(0x4200 | origin), bx = handle, cx = static_cast<uint16_t>(o >> 16),
             dx = static_cast<uint16_t>(o);
    uint16_t e = dos(ax, bx, cx, dx);
    if (!e)
        *position = static_cast<uint32_t>(dx) << 16 | ax;
    return e;
}

uint16_t dosclose(uint16_t handle) {
    uint16_t ax = 0x3E00, bx = handle, cx = 0, dx = 0;
    return dos(ax, bx, cx, dx);
}

uint16_t dosdelete(const char *name) {
    uint16_t ax = 0x4100, bx = 0, cx = 0, dx = address(name);
    return dos(ax, bx, cx, dx);
}
