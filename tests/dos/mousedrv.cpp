// What the mouse driver answers to the INT 0x33 functions the mouse library
// calls: reset (0x00), position and buttons (0x03), position (0x04),
// ranges (0x07, 0x08), the handler (0x0C) and the ratio (0x0F). Calls come
// in groups, one section each; per call a line with the registers that went
// in and the registers that came out, "=" for one the driver left as it
// was. The library's own set-up sequence runs once in text mode and once
// after setmodex; in mode 0x13 the columns come in steps of two.
#include "graphics/modex.h"
#include "platform/pc.h"
#include "tests/dos/dump.h"

namespace {

enum Op : uint8_t {
    GROUP,    // begin a section: text is its name
    CALL,     // INT 0x33 with ax, cx, dx
    HANDLER,  // INT 0x33 with ax, cx and ES:DX the far address of a handler
    MODEX,    // setmodex()
    TEXT,     // settext()
};

struct Step {
    Op op;
    uint16_t ax, cx, dx;
    const char *text;
};

constexpr uint16_t neg(uint16_t v) { return static_cast<uint16_t>(0x10000 - v); }

const Step steps[] = {
    {GROUP, 0, 0, 0, "reset"},
    {CALL, 0x00, 0, 0, nullptr},
    {CALL, 0x03, 0, 0, nullptr},  // the centre of the default ranges

    {GROUP, 0, 0, 0, "position in and outside the default ranges"},
    {CALL, 0x04, 321, 101, nullptr},
    {CALL, 0x03, 0, 0, nullptr},
    {CALL, 0x04, 700, 300, nullptr},
    {CALL, 0x03, 0, 0, nullptr},
    {CALL, 0x04, neg(1), neg(1), nullptr},
    {CALL, 0x03, 0, 0, nullptr},
    {CALL, 0x04, 0x8000, 0x7FFF, nullptr},
    {CALL, 0x03, 0, 0, nullptr},

    {GROUP, 0, 0, 0, "ranges, minimum above maximum"},
    {CALL, 0x04, 20, 180, nullptr},
    {CALL, 0x07, 300, 100, nullptr},  // the position is left of the range
    {CALL, 0x03, 0, 0, nullptr},
    {CALL, 0x08, 150, 50, nullptr},   // and below it
    {CALL, 0x03, 0, 0, nullptr},
    {CALL, 0x04, 0, 0, nullptr},
    {CALL, 0x03, 0, 0, nullptr},
    {CALL, 0x04, 639, 199, nullptr},
    {CALL, 0x03, 0, 0, nullptr},
    {CALL, 0x07, 200, 200, nullptr},
    {CALL, 0x08, 77, 77, nullptr},
    {CALL, 0x03, 0, 0, nullptr},
    {CALL, 0x07, neg(50), 20, nullptr},
    {CALL, 0x08, neg(30), 40, nullptr},
    {CALL, 0x04, neg(100), neg(100), nullptr},
    {CALL, 0x03, 0, 0, nullptr},

    {GROUP, 0, 0, 0, "ratio"},
    {CALL, 0x0F, 8, 8, nullptr},
    {CALL, 0x0F, 1, 32, nullptr},
    {CALL, 0x03, 0, 0, nullptr},

    {GROUP, 0, 0, 0, "handler set and removed"},
    {HANDLER, 0x0C, 0x001F, 0, nullptr},
    {HANDLER, 0x0C, 0x0000, 0, nullptr},
    {CALL, 0x03, 0, 0, nullptr},

    {GROUP, 0, 0, 0, "a function outside the set"},
    {CALL, 0xF0, 0x1234, 0x5678, nullptr},

    {GROUP, 0, 0, 0, "reset after changes"},
    {CALL, 0x07, 10, 20, nullptr},
    {CALL, 0x08, 10, 20, nullptr},
    {CALL, 0x00, 0, 0, nullptr},
    {CALL, 0x03, 0, 0, nullptr},
    {CALL, 0x04, 700, 300, nullptr},  // the ranges are the defaults again
    {CALL, 0x03, 0, 0, nullptr},

    {GROUP, 0, 0, 0, "library set-up in text mode"},
    {CALL, 0x00, 0, 0, nullptr},
    {CALL, 0x0F, 8, 8, nullptr},
    {CALL, 0x07, 0, 319, nullptr},
    {CALL, 0x08, 0, 239, nullptr},
    {CALL, 0x04, 50, 150, nullptr},
    {CALL, 0x03, 0, 0, nullptr},

    {MODEX, 0, 0, 0, nullptr},
    {GROUP, 0, 0, 0, "library set-up after setmodex"},
    {CALL, 0x03, 0, 0, nullptr},  // what the mode set left
    {CALL, 0x00, 0, 0, nullptr},
    {CALL, 0x03, 0, 0, nullptr},
    {CALL, 0x0F, 8, 8, nullptr},
    {CALL, 0x07, 0, 319, nullptr},
    {CALL, 0x08, 0, 239, nullptr},
    {CALL, 0x04, 50, 150, nullptr},
    {CALL, 0x03, 0, 0, nullptr},
    {CALL, 0x04, 319, 239, nullptr},
    {CALL, 0x03, 0, 0, nullptr},

    {GROUP, 0, 0, 0, "columns in steps of two after setmodex"},
    {CALL, 0x00, 0, 0, nullptr},
    {CALL, 0x04, 700, 300, nullptr},  // the default ranges as in text mode
    {CALL, 0x03, 0, 0, nullptr},
    {CALL, 0x07, 5, 101, nullptr},
    {CALL, 0x04, 0, 0, nullptr},
    {CALL, 0x03, 0, 0, nullptr},      // the minimum 5, reported as 4
    {CALL, 0x04, 51, 51, nullptr},
    {CALL, 0x03, 0, 0, nullptr},
    {TEXT, 0, 0, 0, nullptr},
    {CALL, 0x03, 0, 0, nullptr},      // the column was kept whole
    {MODEX, 0, 0, 0, nullptr},
    {CALL, 0x07, neg(3), 100, nullptr},
    {CALL, 0x04, neg(3), 0, nullptr},
    {CALL, 0x03, 0, 0, nullptr},
};

// Never called: no mouse moves during the run.
void handler(const REGS *) {}

void reg(const char *name, uint16_t out, uint16_t in) {
    dump::byte(' ');
    dump::text(name);
    dump::byte('=');
    if (out == in)
        dump::byte('=');
    else
        dump::hex(out, 4);
}

void call(const Step &s) {
    // registers the function does not take hold values that show a change
    REGS in = {s.ax, 0xB1B1, s.cx, s.dx, 0x5151, 0xD1D1, 0, 0, 0};
    if (s.op == HANDLER) {
        FARADDR entry = farhandler(handler);
        in.es = entry.seg;
        in.dx = entry.off;
    } else {
        in.es = 0x2345;
    }
    REGS out = in;
    int86(0x33, &out);
    dump::text("in");
    dump::byte(' ');
    dump::hex(in.ax, 4);
    dump::byte(' ');
    dump::hex(in.cx, 4);
    dump::byte(' ');
    if (s.op == HANDLER)
        dump::text("handler");
    else
        dump::hex(in.dx, 4);
    dump::text(" out");
    reg("AX", out.ax, in.ax);
    reg("BX", out.bx, in.bx);
    reg("CX", out.cx, in.cx);
    reg("DX", out.dx, in.dx);
    reg("SI", out.si, in.si);
    reg("DI", out.di, in.di);
    reg("ES", out.es, in.es);
    dump::byte('\n');
}

} // namespace

int main() {
    bool open = false;
    for (const Step &s : steps) {
        switch (s.op) {
        case GROUP:
            if (open)
                dump::end();
            dump::begin(s.text);
            open = true;
            break;
        case CALL:
        case HANDLER: call(s); break;
        case MODEX: setmodex(); break;
        case TEXT: settext(); break;
        }
    }
    if (open)
        dump::end();
    settext();
    return 0;
}
