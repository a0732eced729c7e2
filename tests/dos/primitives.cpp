// Primitive calls at the edges of their arithmetic: xbar's masks, lines in
// every octant and with ties, glyphs at byte column 79, offsets that wrap
// modulo 65536. Each case starts from cleared video memory; its section
// holds what the reads of the case returned, the Sequencer and Graphics
// Controller index and data its last call left, and every non-zero byte of
// the four planes as "plane:offset=value".
#include "graphics/modex.h"
#include "platform/pc.h"
#include "tests/dos/dump.h"

namespace {

const uint8_t simfont[2048] = {
#include "simfont.inc"
};

enum Op : uint8_t {
    CASE,  // begin a case: text is its name
    BAR,   // xbar(a, b, c, d, page, color)
    LINE,  // xline(a, b, c, d, page, color)
    PIX,   // xputpix(a, b, page, color)
    GET,   // xgetpix(a, b, page), the result into the dump
    CHAR,  // chargen(a, b, c, page, color)
    TEXT,  // textxy(a, b, text, c, page, color)
};

struct Call {
    Op op;
    int16_t a, b, c, d;
    uint16_t page, color;
    const char *text;
};

// Lines 10 rows apart, the k-th on the page at 800 * k.
constexpr uint16_t band(uint16_t k) { return static_cast<uint16_t>(800 * k); }

const Call calls[] = {
    {CASE, 0, 0, 0, 0, 0, 0, "xbar within one byte column: left AND right mask"},
    {BAR, 0, 0, 4, 1, 0, 1, nullptr},  // 0F
    {BAR, 2, 1, 3, 2, 0, 2, nullptr},  // 0C & 07 = 04, the pixel alone
    {BAR, 1, 2, 2, 3, 0, 3, nullptr},  // 0E & 03 = 02
    {BAR, 1, 3, 3, 4, 0, 4, nullptr},  // 0E & 07 = 06
    {BAR, 0, 4, 3, 5, 0, 5, nullptr},  // 0F & 07 = 07
    {BAR, 3, 5, 4, 6, 0, 6, nullptr},  // 08 & 0F = 08
    {BAR, 1, 6, 4, 7, 0, 7, nullptr},  // 0E & 0F = 0E
    {BAR, 0, 7, 1, 8, 0, 8, nullptr},  // 0F & 01 = 01

    {CASE, 0, 0, 0, 0, 0, 0, "xbar over two byte columns: every left and right mask"},
    {BAR, 4, 0, 9, 1, 0, 1, nullptr},   // 0F, 01
    {BAR, 4, 1, 10, 2, 0, 2, nullptr},  // 0F, 03
    {BAR, 4, 2, 11, 3, 0, 3, nullptr},  // 0F, 07
    {BAR, 4, 3, 12, 4, 0, 4, nullptr},  // 0F, 0F
    {BAR, 5, 4, 9, 5, 0, 5, nullptr},   // 0E, 01
    {BAR, 5, 5, 10, 6, 0, 6, nullptr},  // 0E, 03
    {BAR, 5, 6, 11, 7, 0, 7, nullptr},  // 0E, 07
    {BAR, 5, 7, 12, 8, 0, 8, nullptr},  // 0E, 0F
    {BAR, 6, 8, 9, 9, 0, 9, nullptr},   // 0C, 01
    {BAR, 6, 9, 10, 10, 0, 10, nullptr},
    {BAR, 6, 10, 11, 11, 0, 11, nullptr},
    {BAR, 6, 11, 12, 12, 0, 12, nullptr},
    {BAR, 7, 12, 9, 13, 0, 13, nullptr},  // 08, 01
    {BAR, 7, 13, 10, 14, 0, 14, nullptr},
    {BAR, 7, 14, 11, 15, 0, 15, nullptr},
    {BAR, 7, 15, 12, 16, 0, 16, nullptr},  // 08, 0F

    {CASE, 0, 0, 0, 0, 0, 0, "xbar with a middle run, several rows"},
    {BAR, 3, 0, 5, 2, 0, 0x21, nullptr},     // 08, 01: no middle run
    {BAR, 4, 2, 12, 4, 0, 0x22, nullptr},    // two whole columns, no middle run
    {BAR, 1, 4, 19, 7, 0, 0x23, nullptr},    // 0E, three middle columns, 07
    {BAR, 6, 7, 41, 9, 0, 0x0124, nullptr},  // colour's high byte ignored
    {BAR, 100, 100, 200, 103, 0, 145, nullptr},

    {CASE, 0, 0, 0, 0, 0, 0, "xbar empty or reversed draws nothing"},
    {BAR, 10, 10, 10, 20, 0, 1, nullptr},
    {BAR, 10, 10, 20, 10, 0, 1, nullptr},
    {BAR, 20, 10, 10, 20, 0, 1, nullptr},
    {BAR, 10, 20, 20, 10, 0, 1, nullptr},

    {CASE, 0, 0, 0, 0, 0, 0, "xbar wider than the page runs into the next row"},
    {BAR, 300, 0, 340, 2, 0, 0x31, nullptr},

    {CASE, 0, 0, 0, 0, 0, 0, "xbar offsets wrap modulo 65536"},
    {BAR, 0, 0, 64, 2, 0xFFF8, 0x32, nullptr},
    {BAR, -3, 4, 5, 5, 0, 0x33, nullptr},  // x1 / 4 as an unsigned shift

    {CASE, 0, 0, 0, 0, 0, 0, "xputpix and xgetpix"},
    {PIX, 5, 1, 0, 0, 0, 0x0107, nullptr},  // plane 1, offset 81
    {GET, 5, 1, 0, 0, 0, 0, nullptr},
    {PIX, 319, 239, 0, 0, 0, 9, nullptr},  // plane 3, offset 0x4AFF
    {GET, 319, 239, 0, 0, 0, 0, nullptr},
    {PIX, 4, 0, 0, 0, 0xFFFF, 11, nullptr},  // offset 0
    {GET, 0, 0, 0, 0, 0, 0, nullptr},
    {PIX, -1, 0, 0, 0, 0, 12, nullptr},  // plane 3, offset 0x3FFF
    {GET, -1, 0, 0, 0, 0, 0, nullptr},
    {GET, 6, 1, 0, 0, 0, 0, nullptr},  // untouched: 0

    {CASE, 0, 0, 0, 0, 0, 0, "xline walks and ties"},
    {LINE, 5, 5, 5, 5, band(0), 1, nullptr},
    {LINE, 2, 3, 6, 3, band(1), 2, nullptr},
    {LINE, 6, 3, 2, 3, band(2), 3, nullptr},
    {LINE, 4, 1, 4, 5, band(3), 4, nullptr},
    {LINE, 4, 5, 4, 1, band(4), 5, nullptr},
    {LINE, 0, 0, 3, 3, band(5), 6, nullptr},
    {LINE, 3, 3, 0, 0, band(6), 7, nullptr},
    {LINE, 0, 3, 3, 0, band(7), 8, nullptr},
    {LINE, 0, 0, 4, 2, band(8), 9, nullptr},   // tie taken: zero with flag 0
    {LINE, 4, 2, 0, 0, band(9), 10, nullptr},
    {LINE, 0, 2, 4, 0, band(10), 11, nullptr},  // zeros never step
    {LINE, 4, 0, 0, 2, band(11), 12, nullptr},
    {LINE, 0, 0, 2, 4, band(12), 13, nullptr},
    {LINE, 2, 0, 0, 4, band(13), 14, nullptr},
    {LINE, 0, 0, 2, 1, band(14), 15, nullptr},
    {LINE, 0, 1, 2, 0, band(15), 16, nullptr},
    {LINE, 0, 0, 4, 1, band(16), 17, nullptr},  // zero after the first pixel has flag 1
    {LINE, 0, 1, 4, 0, band(17), 18, nullptr},
    {LINE, 0, 0, 6, 2, band(18), 19, nullptr},
    {LINE, 10, 10, 14, 12, band(19), 20, nullptr},
    {LINE, 0, 0, 2, 6, band(20), 21, nullptr},
    {LINE, 6, 0, 0, 2, band(21), 22, nullptr},

    {CASE, 0, 0, 0, 0, 0, 0, "xline in every octant, from either end"},
    // from (40, 20) out, each octant in its own 80-row band; the same
    // line drawn from the far end 160 pixels to the right
    {LINE, 40, 20, 53, 25, 0, 1, nullptr},
    {LINE, 53, 25, 40, 20, 40, 2, nullptr},
    {LINE, 40, 20, 45, 33, 6400, 3, nullptr},
    {LINE, 45, 33, 40, 20, 6440, 4, nullptr},
    {LINE, 40, 20, 35, 33, 12800, 5, nullptr},
    {LINE, 35, 33, 40, 20, 12840, 6, nullptr},
    {LINE, 40, 20, 27, 25, 19200, 7, nullptr},
    {LINE, 27, 25, 40, 20, 19240, 8, nullptr},
    {LINE, 40, 20, 27, 15, 25600, 9, nullptr},
    {LINE, 27, 15, 40, 20, 25640, 10, nullptr},
    {LINE, 40, 20, 35, 7, 32000, 11, nullptr},
    {LINE, 35, 7, 40, 20, 32040, 12, nullptr},
    {LINE, 40, 20, 45, 7, 38400, 13, nullptr},
    {LINE, 45, 7, 40, 20, 38440, 14, nullptr},
    {LINE, 40, 20, 53, 15, 44800, 15, nullptr},
    {LINE, 53, 15, 40, 20, 44840, 16, nullptr},

    {CASE, 0, 0, 0, 0, 0, 0, "xline long: the demo's diagonal and a general slope"},
    {LINE, 40, 40, 150, 150, 0, 4, nullptr},
    {LINE, 3, 2, 316, 237, 0, 5, nullptr},
    {LINE, 316, 2, 3, 237, 0, 6, nullptr},

    {CASE, 0, 0, 0, 0, 0, 0, "chargen at byte column 79 wraps into the next row"},
    {CHAR, 316, 0, 'A', 0, 0, 1, nullptr},
    {CHAR, 319, 10, 'B', 0, 0, 2, nullptr},
    {CHAR, 316, 239, 'C', 0, 0, 3, nullptr},  // and past the page

    {CASE, 0, 0, 0, 0, 0, 0, "chargen ignores the low bits of x"},
    {CHAR, 8, 0, 'M', 0, 0, 1, nullptr},
    {CHAR, 9, 10, 'M', 0, 0, 2, nullptr},
    {CHAR, 10, 20, 'M', 0, 0, 3, nullptr},
    {CHAR, 11, 30, 'M', 0, 0, 4, nullptr},

    {CASE, 0, 0, 0, 0, 0, 0, "chargen over a filled area keeps the background"},
    {BAR, 0, 0, 24, 8, 0, 3, nullptr},
    {CHAR, 0, 0, 'W', 0, 0, 14, nullptr},
    {CHAR, 8, 0, 0xDB, 0, 0, 0x0105, nullptr},  // full block; colour's high byte ignored
    {CHAR, 16, 0, 0x0141, 0, 0, 9, nullptr},    // code's high byte ignored: 'A'

    {CASE, 0, 0, 0, 0, 0, 0, "chargen offsets wrap modulo 65536"},
    {CHAR, 0, 0, 'Q', 0, 0xFFD8, 7, nullptr},
    {CHAR, 0, 0, 'R', 0, 0xFFFF, 8, nullptr},

    {CASE, 0, 0, 0, 0, 0, 0, "textxy: codes above 127 and control bytes are glyphs"},
    {TEXT, 0, 0, 8, 0, 0, 1, "\xB0\xB1\xB2\xC9\xCD\xE1\xFE\xFF"},
    {TEXT, 0, 10, 4, 0, 0, 2, "\x01\x0A\x0D\x1B"},

    {CASE, 0, 0, 0, 0, 0, 0, "textxy stops at maxlen or the end of the text"},
    {TEXT, 0, 0, 3, 0, 0, 1, "ABCDE"},
    {TEXT, 0, 10, 50, 0, 0, 2, "ABCDE"},
    {TEXT, 18, 20, 50, 0, 0, 3, "his"},

    {CASE, 0, 0, 0, 0, 0, 0, "textxy drawing nothing writes no register"},
    {TEXT, 0, 0, 0, 0, 0, 1, "ABC"},
    {TEXT, 0, 0, -1, 0, 0, 1, "ABC"},
    {TEXT, 0, 0, 5, 0, 0, 1, ""},

    {CASE, 0, 0, 0, 0, 0, 0, "textxy x wraps modulo 65536"},
    {TEXT, -8, 0, 2, 0, 0, 5, "XY"},
};

// All of video memory to 0, with the adapter set as the cases start.
void clear() {
    outport(SEQ_INDEX, 0x0F02);     // all four planes
    fillw(VIDEO_SEG, 0, 0, 32768);
    outport(GC_INDEX, 0x0004);      // read plane 0
}

void finish() {
    uint8_t seq_index = inportb(SEQ_INDEX);
    uint8_t seq_value = inportb(SEQ_DATA);
    uint8_t gc_index = inportb(GC_INDEX);
    uint8_t gc_value = inportb(GC_DATA);
    dump::text("seq ");
    dump::hex(seq_index, 2);
    dump::byte('=');
    dump::hex(seq_value, 2);
    dump::text(" gc ");
    dump::hex(gc_index, 2);
    dump::byte('=');
    dump::hex(gc_value, 2);
    dump::byte('\n');
    for (uint8_t p = 0; p < 4; p++) {
        outport(GC_INDEX, static_cast<uint16_t>(p << 8 | GC_READ_MAP));  // read this plane
        uint16_t off = 0;
        do {
            uint8_t v = peekb(VIDEO_SEG, off);
            if (v == 0)
                continue;
            dump::planebyte(p, off, v);
        } while (++off != 0);
    }
    dump::end();
}

} // namespace

int main() {
    setmodex();
    dump::usefont(simfont);
    bool open = false;
    for (const Call &k : calls) {
        switch (k.op) {
        case CASE:
            if (open)
                finish();
            clear();
            dump::begin(k.text);
            open = true;
            break;
        case BAR: xbar(k.a, k.b, k.c, k.d, k.page, k.color); break;
        case LINE: xline(k.a, k.b, k.c, k.d, k.page, k.color); break;
        case PIX: xputpix(k.a, k.b, k.page, k.color); break;
        case GET:
            dump::text("xgetpix ");
            dump::hex(xgetpix(k.a, k.b, k.page), 4);
            dump::byte('\n');
            break;
        case CHAR: chargen(k.a, k.b, static_cast<uint16_t>(k.c), k.page, k.color); break;
        case TEXT: textxy(k.a, k.b, k.text, k.c, k.page, k.color); break;
        }
    }
    if (open)
        finish();
    return 0;
}
