// What the video BIOS leaves for the graphics code: the palette of the
// text mode the program starts in, the registers and the palette of mode
// 0x13, the 8x8 table that vector 0x43 points at, the adapter's state once
// setmodex has run, and the palette of mode 0x03 set again.
#include "graphics/modex.h"
#include "platform/pc.h"
#include "tests/dos/dump.h"

namespace {

// Glyphs first to last of the table vector 0x43 points at.
void glyphs(const char *name, uint16_t first, uint16_t last) {
    uint16_t off = peek(0x0000, 0x010C);
    uint16_t seg = peek(0x0000, 0x010E);
    dump::begin(name);
    for (uint16_t i = static_cast<uint16_t>(8 * first); i < 8 * (last + 1); i++)
        dump::byte(peekb(seg, static_cast<uint16_t>(off + i)));
    dump::end();
}

// Per plane, how many of its 65536 bytes are not 0.
void nonzero(const char *name) {
    dump::begin(name);
    for (uint8_t p = 0; p < 4; p++) {
        outport(GC_INDEX, static_cast<uint16_t>(p << 8 | GC_READ_MAP));  // read this plane
        uint32_t n = 0;
        uint16_t off = 0;
        do
            n += peekb(VIDEO_SEG, off) != 0;
        while (++off != 0);
        dump::hex(static_cast<uint16_t>(n >> 16), 1);
        dump::hex(static_cast<uint16_t>(n), 4);
        dump::byte('\n');
    }
    dump::end();
}

} // namespace

int main() {
    dump::dac("start", "dac");
    REGS regs = {};
    regs.ax = 0x0013;  // set video mode 0x13
    int86(0x10, &regs);
    dump::registers("mode13");
    dump::dac("mode13", "dac");
    dump::begin("mode13 vector43");
    dump::hex(peek(0x0000, 0x010E), 4);
    dump::byte(':');
    dump::hex(peek(0x0000, 0x010C), 4);
    dump::end();
    glyphs("mode13 font 20-7E", 0x20, 0x7E);
    glyphs("mode13 font 00-1F", 0x00, 0x1F);
    glyphs("mode13 font 7F-FF", 0x7F, 0xFF);

    // video memory dirtied, so that the clear shows
    outport(SEQ_INDEX, 0x0604);  // chain-4 off
    outport(SEQ_INDEX, 0x0F02);  // all four planes
    fillw(VIDEO_SEG, 0, 0x5AA5, 32768);

    setmodex();
    dump::registers("setmodex");
    dump::dac("setmodex", "dac");
    nonzero("setmodex nonzero bytes per plane");

    // registers 0-7 are protected again: a write to Vertical Total is lost
    outport(CRTC_INDEX, 0x0006);
    dump::begin("setmodex crtc 06 after a protected write");
    dump::byte(inportb(CRTC_DATA));
    dump::end();

    regs = {};
    regs.ax = 0x0003;  // back to the text mode
    int86(0x10, &regs);
    // entries 00-3F and 40-FF apart: DOSBox leaves the second part as
    // mode 0x13 loaded it (README.md)
    dump::begin("mode03 dac 00-3F");
    outportb(DAC_READ_INDEX, 0);
    for (uint16_t i = 0; i < 3 * 0x40; i++)
        dump::byte(inportb(DAC_DATA));
    dump::end();
    dump::begin("mode03 dac 40-FF");
    for (uint16_t i = 3 * 0x40; i < 768; i++)
        dump::byte(inportb(DAC_DATA));
    dump::end();
    return 0;
}
