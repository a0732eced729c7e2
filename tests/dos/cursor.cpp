// The mouse library's software cursor, step by step, over video memory in
// which every byte of every plane holds its own value.
//
// First minitialize with vector 0x33 null: it must return 0, leave
// mpresent 0 and touch neither the adapter nor the mouse variables. Then,
// in the planar mode, with the driver set up and at once told to call the
// handler no more, the cursor moves only by direct calls of the handler:
// to the corners and edges, past the right edge, with every shape and
// with hot spots that push the cell over the left and top edges. After
// each step a section holds mousekey, mousex, mousey and every plane byte
// that differs from the fill as "plane:offset=value" (the cursor pixels,
// SAVEAREA and CURSCOLOR), then the number of differing bytes outside
// SAVEAREA and CURSCOLOR. While the cursor is hidden that number must be 0;
// the exit status is 1 when it is not, or when the null vector case fails.
#include "graphics/modex.h"
#include "mouse/mouse.h"
#include "platform/pc.h"
#include "tests/dos/dump.h"

namespace {

// Of the fill's values none reaches 0x80, so every cursor pixel shows.
constexpr uint8_t CURSOR_COLOR = 0xC5;
constexpr int16_t START_X = 50, START_Y = 150;  // where minitialize puts the driver's pointer

// The fill: from one offset to the next, to the row below and to the same
// offset of another plane the value changes.
uint8_t fill(uint16_t p, uint16_t off) {
    return static_cast<uint8_t>((off * 5u + (off >> 7) * 3u + p * 0x20u) & 0x7F);
}

bool in_library_area(uint16_t off) {
    return off == CURSCOLOR || (off >= SAVEAREA && off < SAVEAREA + 24);
}

enum Op : uint8_t {
    MOVE,   // MCursorDisplay(a, x, y)
    SHAPE,  // setcursshape(a)
    USER,   // cursshapes[a] := the user pattern with hot spot (x, y), then setcursshape(a)
    SHOW,   // mshowcursor()
    HIDE,   // mhidecursor()
};

struct Step {
    Op op;
    uint16_t a;
    int16_t x, y;
};

// Rows that differ from each other and from their mirror images.
constexpr uint8_t user_rows[8] = {0x81, 0xC3, 0x0E, 0x1C, 0x38, 0x70, 0xE1, 0x9F};

const Step steps[] = {
    {SHOW, 0, 0, 0},             // at the driver's position, (50, 150)
    {SHOW, 0, 0, 0},             // shown already: nothing changes
    {MOVE, 0x0001, 51, 151},     // by one pixel: the old and the new block overlap
    {MOVE, 0x0001, 49, 150},
    {MOVE, 0x0003, 0, 0},        // top-left corner; left pressed
    {MOVE, 0x0009, 160, 0},      // top edge; right pressed
    {MOVE, 0x0021, 319, 0},      // top-right corner: block bytes 79, 80, 81; middle pressed
    {MOVE, 0x0001, 319, 120},    // right edge
    {MOVE, 0x002B, 319, 239},    // bottom-right corner: one row, bytes past the page
    {MOVE, 0x0055, 160, 239},    // bottom edge; releases are no press bits
    {MOVE, 0x00FF, 0, 239},      // bottom-left corner
    {MOVE, 0xFFFF, 0, 120},      // left edge
    {MOVE, 0x0001, 313, 100},    // byte 78: the third byte is the next row's first
    {MOVE, 0x0001, 316, 50},     // byte 79 at each shift
    {MOVE, 0x0001, 317, 50},
    {MOVE, 0x0001, 318, 50},
    {MOVE, 0x0001, 319, 50},
    {MOVE, 0x0001, 100, 232},    // the last full cell, then one row fewer each
    {MOVE, 0x0001, 100, 233},
    {MOVE, 0x0001, 100, 234},
    {MOVE, 0x0001, 100, 235},
    {MOVE, 0x0001, 100, 236},
    {MOVE, 0x0001, 100, 237},
    {MOVE, 0x0001, 100, 238},
    {MOVE, 0x0001, 100, 239},
    // each built-in shape at the driver's position, then at (0, 0), where
    // its hot spot takes the cell over the top and left edges
    {SHAPE, 1, 0, 0}, {MOVE, 0x0001, 0, 0},
    {SHAPE, 2, 0, 0}, {MOVE, 0x0001, 0, 0},
    {SHAPE, 3, 0, 0}, {MOVE, 0x0001, 0, 0},
    {SHAPE, 4, 0, 0}, {MOVE, 0x0001, 0, 0},
    {SHAPE, 5, 0, 0}, {MOVE, 0x0001, 0, 0},
    {SHAPE, 6, 0, 0}, {MOVE, 0x0001, 0, 0},
    {SHAPE, 7, 0, 0}, {MOVE, 0x0001, 0, 0},
    {SHAPE, 0, 0, 0}, {MOVE, 0x0001, 0, 0},
    {SHAPE, 12, 0, 0},           // no such record: nothing changes
    // hot spot (5, 4): left -4 (two bytes a row), -1, -5 (one byte)
    {USER, 8, 5, 4}, {MOVE, 0x0003, 1, 100}, {MOVE, 0x0001, 4, 3}, {MOVE, 0x0001, 0, 2},
    // hot spots at the cell's corners
    {USER, 9, 7, 7}, {MOVE, 0x0001, 0, 0}, {MOVE, 0x0009, 319, 239}, {MOVE, 0x0001, 6, 6},
    {USER, 10, 7, 0}, {MOVE, 0x0001, 0, 239}, {MOVE, 0x0001, 319, 0},
    {USER, 11, 0, 7}, {MOVE, 0x0001, 319, 0}, {MOVE, 0x0001, 0, 239},
    // a hot spot beyond the cell counts as (7, 7)
    {USER, 8, 12, 9}, {MOVE, 0x0001, 3, 2},
    {HIDE, 0, 0, 0},
    {MOVE, 0x0009, 200, 100},    // hidden: mousekey only
    {HIDE, 0, 0, 0},             // hidden already: nothing changes
    {SHOW, 0, 0, 0},             // at the driver's position
    {MOVE, 0x0001, 200, 100},
    {HIDE, 0, 0, 0},
};

uint16_t failures;

// Section names: "NN what a x,y", numbers in decimal.
char *number(char *at, int16_t v) {
    if (v < 0) {
        *at++ = '-';
        v = static_cast<int16_t>(-v);
    }
    char digits[6];
    int n = 0;
    do
        digits[n++] = static_cast<char>('0' + v % 10);
    while ((v /= 10) != 0);
    while (n)
        *at++ = digits[--n];
    return at;
}

char *text(char *at, const char *s) {
    while (*s)
        *at++ = *s++;
    return at;
}

void begin_step(uint16_t k, const Step &s) {
    static const char *const names[] = {" move ", " shape ", " user shape ", " show", " hide"};
    char name[64], *at = name;
    if (k < 10)
        *at++ = '0';
    at = number(at, static_cast<int16_t>(k));
    at = text(at, names[s.op]);
    if (s.op == MOVE) {
        const char *hexdigits = "0123456789ABCDEF";
        for (int shift = 12; shift >= 0; shift -= 4)
            *at++ = hexdigits[(s.a >> shift) & 0xF];
        *at++ = ' ';
    } else if (s.op == SHAPE || s.op == USER) {
        at = number(at, static_cast<int16_t>(s.a));
        *at++ = ' ';
    }
    if (s.op == MOVE || s.op == USER) {
        if (s.op == USER)
            at = text(at, "hot ");
        at = number(at, s.x);
        *at++ = ',';
        at = number(at, s.y);
    }
    *at = 0;
    dump::begin(name);
}

void variables() {
    dump::text("mousekey ");
    dump::hex(mousekey, 4);
    dump::text(" mousex ");
    dump::hex(static_cast<uint16_t>(mousex), 4);
    dump::text(" mousey ");
    dump::hex(static_cast<uint16_t>(mousey), 4);
    dump::byte('\n');
}

// The variables and every byte that differs from the fill, read through
// Read Map Select; returns how many differ outside the library's area.
uint16_t differences() {
    variables();
    uint16_t elsewhere = 0;
    for (uint16_t p = 0; p < 4; p++) {
        outport(GC_INDEX, static_cast<uint16_t>(p << 8 | GC_READ_MAP));  // read this plane
        uint16_t off = 0;
        do {
            uint8_t v = peekb(VIDEO_SEG, off);
            if (v == fill(p, off))
                continue;
            dump::planebyte(p, off, v);
            if (!in_library_area(off))
                elsewhere++;
        } while (++off != 0);
    }
    dump::text("elsewhere ");
    dump::hex(elsewhere, 4);
    dump::byte('\n');
    return elsewhere;
}

// The indices and the registers they select of the Sequencer and the
// Graphics Controller, read without a write.
struct Adapter {
    uint8_t seq_index, seq_value, gc_index, gc_value;
    bool operator==(const Adapter &) const = default;
};

Adapter adapter() {
    Adapter a;
    a.seq_index = inportb(SEQ_INDEX);
    a.seq_value = inportb(SEQ_DATA);
    a.gc_index = inportb(GC_INDEX);
    a.gc_value = inportb(GC_DATA);
    return a;
}

// minitialize while vector 0x33 is 0000:0000, in text mode.
void null_vector() {
    uint16_t off = peek(0x0000, 0x33 * 4), seg = peek(0x0000, 0x33 * 4 + 2);
    poke(0x0000, 0x33 * 4, 0);
    poke(0x0000, 0x33 * 4 + 2, 0);
    Adapter before = adapter();
    uint16_t result = minitialize(START_X, START_Y, CURSOR_COLOR);
    bool untouched = adapter() == before;
    poke(0x0000, 0x33 * 4, off);
    poke(0x0000, 0x33 * 4 + 2, seg);

    dump::begin("null vector");
    dump::text("minitialize ");
    dump::hex(result, 4);
    dump::text(" mpresent ");
    dump::hex(mpresent, 4);
    dump::text(untouched ? " adapter untouched\n" : " adapter changed\n");
    variables();
    dump::end();
    if (result != 0 || mpresent != 0 || !untouched || mousex != 0 || mousey != 0 || mousekey != 0)
        failures++;
}

// Every byte of each plane from the formula, each plane under its own Map Mask.
void fill_planes() {
    for (uint16_t p = 0; p < 4; p++) {
        outport(SEQ_INDEX, static_cast<uint16_t>((1u << p) << 8 | SEQ_MAP_MASK));
        uint16_t off = 0;
        do
            pokeb(VIDEO_SEG, off, fill(p, off));
        while (++off != 0);
    }
}

} // namespace

int main() {
    null_vector();

    setmodex();
    fill_planes();
    uint16_t result = minitialize(START_X, START_Y, CURSOR_COLOR);
    muninitialize();  // from here on only the calls below move the cursor
    dump::begin("minitialize");
    dump::text("result ");
    dump::hex(result, 4);
    dump::text(" mpresent ");
    dump::hex(mpresent, 4);
    dump::byte('\n');
    if (differences() != 0)
        failures++;
    dump::end();

    bool shown = false;
    uint16_t k = 0;
    for (const Step &s : steps) {
        switch (s.op) {
        case MOVE:
            MCursorDisplay(s.a, s.x, s.y);
            if (!shown)
                enable();  // the handler of a hidden cursor returns with the flag clear
            break;
        case USER:
            for (int r = 0; r < 8; r++)
                cursshapes[s.a].rows[r] = user_rows[r];
            cursshapes[s.a].hotx = static_cast<uint8_t>(s.x);
            cursshapes[s.a].hoty = static_cast<uint8_t>(s.y);
            [[fallthrough]];
        case SHAPE:
            setcursshape(s.a);
            shown = shown || s.a <= 11;
            break;
        case SHOW:
            mshowcursor();
            shown = true;
            break;
        case HIDE:
            mhidecursor();
            shown = false;
            break;
        }
        begin_step(++k, s);
        if (differences() != 0 && !shown)
            failures++;
        dump::end();
    }
    return failures ? 1 : 0;
}
