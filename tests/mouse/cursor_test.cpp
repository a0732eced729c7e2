// The software cursor: the block it saves, the pixels it draws, what it
// leaves behind, and the accesses of one handler call.
#include "cursor_screen.h"
#include "tests/support/machine.h"
#include "mouse/mouse.h"
#include "platform/sim/mouse_driver.h"

#include <algorithm>
#include <vector>

namespace test {
namespace {

// Screen offsets the last save copied into SAVEAREA, in order: each save
// copy is a read of the screen and a write to SAVEAREA.
std::vector<uint16_t> saved_offsets(const std::vector<sim::Access> &events) {
    std::vector<uint16_t> saved;
    for (size_t i = 1; i < events.size(); i++) {
        const sim::Access &rd = events[i - 1], &wr = events[i];
        if (rd.op == sim::Op::Read8 && wr.op == sim::Op::Write8 && rd.addr < CURSCOLOR && wr.addr >= SAVEAREA) {
            if (wr.addr == SAVEAREA)
                saved.clear();
            saved.push_back(rd.addr);
        }
    }
    return saved;
}

struct Block {
    const char *name;
    uint8_t hotx, hoty;
    int16_t x, y;
    uint16_t saveofs;
    int rows, cols;
};

// Which bytes are taken under the cell, at the edges of the screen.
TEST_F(MouseScreen, SavedBlockAtTheEdges) {
    const Block cases[] = {
        {"hot spot (0,0) at (0,0)", 0, 0, 0, 0, 0, 8, 3},
        {"hot spot (3,3) at (0,0): 3 rows and 3 columns off", 3, 3, 0, 0, 0, 5, 2},
        {"hot spot (2,6) at (1,2)", 2, 6, 1, 2, 0, 4, 2},
        {"(319,239): one row, two bytes past the page", 0, 0, 319, 239, 19199, 1, 3},
        {"(313,100): the third byte on the next row", 0, 0, 313, 100, 8078, 8, 3},
        {"hot spot (2,6) at y 239: 7 rows", 2, 6, 100, 239, 233 * 80 + 24, 7, 3},
        {"(0,0) at y 232: all 8 rows", 0, 0, 100, 232, 232 * 80 + 25, 8, 3},
        {"left -4: two bytes", 4, 0, 0, 50, 4000, 8, 2},
        {"left -5: one byte", 5, 0, 0, 50, 4000, 8, 1},
        {"left -7, top -7", 7, 7, 0, 0, 0, 1, 1},
        {"left -1 at the bottom", 1, 0, 0, 236, 236 * 80, 4, 2},
    };
    for (const Block &c : cases) {
        SCOPED_TRACE(c.name);
        UserDefCurs1 = {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, c.hotx, c.hoty};
        setcursshape(8);
        clear_trace();
        MCursorDisplay(0x01, c.x, c.y);
        std::vector<uint16_t> want;
        for (int r = 0; r < c.rows; r++)
            for (int k = 0; k < c.cols; k++)
                want.push_back(static_cast<uint16_t>(c.saveofs + 80 * r + k));
        EXPECT_EQ(saved_offsets(events()), want);
        // in off-screen memory from 0xFF9F on, row after row, in all four
        // planes; the cells around it untouched
        for (int p = 0; p < 4; p++) {
            for (int k = 0; k < c.rows * c.cols; k++)
                EXPECT_EQ(plane(p, static_cast<uint16_t>(0xFF9F + k)),
                          picture[static_cast<size_t>(p) * 65536 + want[static_cast<size_t>(k)]])
                    << "plane " << p << ", byte " << k << " of the saved block";
            for (uint32_t o : {0xFF9Bu, 0xFF9Cu, 0xFF9Du, 0xFF9Eu, 0xFFB7u, 0xFFB8u, 0xFFFFu})
                EXPECT_EQ(plane(p, static_cast<uint16_t>(o)), picture[static_cast<size_t>(p) * 65536 + o])
                    << "plane " << p << ", offset " << std::hex << o;
        }
        EXPECT_TRUE(screen_is(with_cursor(picture, UserDefCurs1, c.hotx, c.hoty, c.x, c.y)));
        mhidecursor();
        EXPECT_TRUE(screen_is(picture));
    }
    UserDefCurs1 = {};
}

// Every shape at the corners, along every edge and in the middle: exactly
// the cell's set pixels that lie on the screen, in the cursor colour;
// moved again, the same at the new place; hidden, the picture exactly,
// bytes past the page included. The handler places the cursor, since the
// driver reports only even columns in this mode.
TEST_F(MouseScreen, ShapesAtEveryEdge) {
    struct Pos {
        int16_t x, y;
    };
    std::vector<Pos> positions = {{0, 0},     {319, 0},   {0, 239},   {319, 239}, {160, 0},   {160, 239},
                                  {0, 120},   {319, 120}, {313, 100}, {316, 50},  {317, 51},  {318, 52},
                                  {315, 239}, {1, 2},     {3, 3},     {100, 232}, {100, 233}, {200, 236},
                                  {50, 150},  {2, 238},   {7, 7}};
    for (int16_t k = 0; k < 8; k++)
        positions.push_back({k, static_cast<int16_t>(7 - k)});
    UserDefCurs1 = {{0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0xFF}, 7, 7};
    UserDefCurs2 = {{0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F}, 4, 1};
    UserDefCurs3 = {{0xFF, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01}, 5, 7};
    for (uint16_t n = 0; n < 11; n++)
        for (const Pos &p : positions) {
            SCOPED_TRACE(::testing::Message() << "shape " << n << " at (" << p.x << ", " << p.y << ")");
            const CursShape &s = cursshapes[n];
            setcursshape(n);
            MCursorDisplay(0x01, p.x, p.y);
            ASSERT_TRUE(screen_is(with_cursor(picture, s, s.hotx, s.hoty, p.x, p.y)));
            const Pos &q = positions[(&p - positions.data() + 5) % positions.size()];
            MCursorDisplay(0x01, q.x, q.y);
            ASSERT_TRUE(screen_is(with_cursor(picture, s, s.hotx, s.hoty, q.x, q.y)));
            mhidecursor();
            ASSERT_TRUE(screen_is(picture));
        }
    UserDefCurs1 = UserDefCurs2 = UserDefCurs3 = {};
}

// One handler call that moves a shown cursor, access for access: the Bit
// Mask to 0, the old block back, the new block saved, the Sequencer index
// once, a Map Mask value, a colour read and a write for each byte drawn,
// Map Mask and Bit Mask back. Shape 0 from (50,150) to (53,151): the cell
// starts at column 1 of byte 13, so the groups are the rows shifted by one.
TEST_F(MouseScreen, HandlerCallAccessSequence) {
    mshowcursor();
    clear_trace();
    MCursorDisplay(0x03, 53, 151);
    const uint16_t old_block = 150 * 80 + 12, new_block = 151 * 80 + 13;
    std::vector<Expect> want = {{sim::Op::Cli, 0, 0, 0}, out16(0x3CE, 0x0008)};
    for (uint16_t r = 0; r < 8; r++)
        for (uint16_t c = 0; c < 3; c++) {
            uint16_t area = static_cast<uint16_t>(SAVEAREA + 3 * r + c);
            uint16_t screen = static_cast<uint16_t>(old_block + 80 * r + c);
            want.push_back(rd8(0xA000, area, picture[screen + 65536 * 0]));
            want.back().care = 0;
            want.push_back(mov8(screen, 0));
            want.back().care = 0;
        }
    for (uint16_t r = 0; r < 8; r++)
        for (uint16_t c = 0; c < 3; c++) {
            want.push_back(rd8(0xA000, static_cast<uint16_t>(new_block + 80 * r + c), 0));
            want.back().care = 0;
            want.push_back(mov8(static_cast<uint16_t>(SAVEAREA + 3 * r + c), 0));
            want.back().care = 0;
        }
    want.push_back(out8(0x3C4, 0x02));
    for (uint16_t r = 0; r < 8; r++) {
        uint16_t m = static_cast<uint16_t>(cursshapes[0].rows[r] << 1);
        for (uint16_t c = 0; c < 3; c++) {
            want.push_back(mapmask(static_cast<uint8_t>(m >> (4 * c))));
            want.push_back(rd8(0xA000, CURSCOLOR, CURSOR_COLOR));
            want.push_back(mov8(static_cast<uint16_t>(new_block + 80 * r + c), 0));
            want.back().care = 0;
        }
    }
    want.push_back(out8(0x3C5, 0x0F));
    want.push_back(out16(0x3CE, 0xFF08));
    want.push_back({sim::Op::Sti, 0, 0, 0});
    EXPECT_TRUE(accesses_are(events(), want));
    EXPECT_EQ(mousekey, 0x02);
    EXPECT_EQ(mousex, 53);
    EXPECT_EQ(mousey, 151);
}

// mshowcursor and mhidecursor, access for access: each sets the Bit Mask
// to 0 and all planes in the Map Mask itself before it copies. Shape 0 at
// (50,150): the block is bytes 12..14 of rows 150..157, kept at 0xFF9F.
TEST_F(MouseScreen, ShowAndHideAccessSequences) {
    const uint16_t block = 150 * 80 + 12;
    auto copies = [&](bool save) {
        std::vector<Expect> want;
        for (uint16_t r = 0; r < 8; r++)
            for (uint16_t c = 0; c < 3; c++) {
                uint16_t area = static_cast<uint16_t>(0xFF9F + 3 * r + c);
                uint16_t screen = static_cast<uint16_t>(block + 80 * r + c);
                want.push_back(rd8(0xA000, save ? screen : area, 0));
                want.back().care = 0;
                want.push_back(mov8(save ? area : screen, 0));
                want.back().care = 0;
            }
        return want;
    };
    std::vector<Expect> show = {out16(0x3CE, 0x0008), out16(0x3C4, 0xFF02), intr(0x33, 0x0003)};
    for (const Expect &e : copies(true))
        show.push_back(e);
    show.push_back({sim::Op::Cli, 0, 0, 0});  // the handler call that draws
    mshowcursor();
    ASSERT_GE(events().size(), show.size());
    EXPECT_TRUE(accesses_are(std::vector<sim::Access>(events().begin(), events().begin() + show.size()), show));

    clear_trace();
    mhidecursor();
    std::vector<Expect> hide = {out16(0x3CE, 0x0008), out16(0x3C4, 0xFF02)};
    for (const Expect &e : copies(false))
        hide.push_back(e);
    hide.push_back(out16(0x3CE, 0xFF08));
    EXPECT_TRUE(accesses_are(events(), hide));
}

// Whatever Map Mask and Bit Mask a drawing of the program left, showing
// saves and draws, and hiding restores, all four planes.
TEST_F(MouseScreen, ShowAndHideWhateverTheMasksAtEntry) {
    struct Masks {
        const char *name;
        uint8_t map, bit;
    };
    const Masks cases[] = {
        {"plane 0 only", 0x01, 0xFF}, {"planes 1 and 2", 0x06, 0xFF}, {"no plane", 0x00, 0xFF},
        {"plane 3, Bit Mask 0", 0x08, 0x00}, {"all planes, Bit Mask 0x0F", 0x0F, 0x0F},
    };
    auto leave = [](const Masks &m) {
        outport(0x3C4, static_cast<uint16_t>(m.map << 8 | 0x02));
        outport(0x3CE, static_cast<uint16_t>(m.bit << 8 | 0x08));
    };
    for (const Masks &c : cases) {
        SCOPED_TRACE(c.name);
        leave(c);
        mshowcursor();
        EXPECT_TRUE(screen_is(with_cursor(picture, cursshapes[0], 0, 0, 50, 150)));
        MCursorDisplay(0x01, 51, 152);
        EXPECT_TRUE(screen_is(with_cursor(picture, cursshapes[0], 0, 0, 51, 152)));
        leave(c);
        mhidecursor();
        EXPECT_TRUE(screen_is(picture));
        EXPECT_EQ(vga().seq[2] & 0x0F, 0x0F) << "Map Mask";
        EXPECT_EQ(vga().gc[8], 0xFF) << "Bit Mask";
    }
}

// What each operation leaves in the adapter and the interrupt flag, and
// the calls that find nothing to do touching nothing at all.
TEST_F(MouseScreen, RegisterStateAndCallsThatDoNothing) {
    auto state_is = [&](uint8_t map, bool latches_colour) {
        EXPECT_EQ(vga().seq[2] & 0x0F, map);
        EXPECT_EQ(vga().gc[8], 0xFF) << "Bit Mask";
        EXPECT_EQ(vga().seq_index, 0x02);
        EXPECT_EQ(vga().gc_index, 0x08);
        EXPECT_TRUE(bus().interrupts_enabled);
        for (int p = 0; latches_colour && p < 4; p++)
            EXPECT_EQ(vga().latch[p], CURSOR_COLOR) << "latch " << p;
    };
    mhidecursor();
    EXPECT_TRUE(events().empty()) << "hide while hidden";
    mousekey = 0x08;
    mshowcursor();
    state_is(0x0F, true);
    EXPECT_EQ(mousekey, 0) << "a show clears the last press";
    mousekey = 0x08;
    clear_trace();
    mshowcursor();
    EXPECT_TRUE(events().empty()) << "show while shown";
    EXPECT_EQ(mousekey, 0x08);
    MCursorDisplay(0x01, 100, 100);
    state_is(0x0F, true);
    mhidecursor();
    state_is(0x0F, false);
    EXPECT_TRUE(screen_is(picture));

    // while hidden the handler records the press bits and returns with
    // interrupts disabled (the driver's IRET enables them)
    const uint16_t conditions[][2] = {{0x03, 0x02}, {0x01, 0}, {0x54, 0}, {0x2A, 0x2A}, {0x7F, 0x2A}};
    for (const auto &c : conditions) {
        clear_trace();
        MCursorDisplay(c[0], 10, 10);
        EXPECT_EQ(mousekey, c[1]) << "condition " << c[0];
        EXPECT_TRUE(accesses_are(events(), {{sim::Op::Cli, 0, 0, 0}}));
        EXPECT_EQ(mousex, 100);
        enable();
    }
}

// setcursshape shows the cursor whether it was shown or hidden, with the
// new shape at the driver's position, and forgets the last press. A zero
// slot shows nothing but still saves and restores its block. Hot spots
// beyond 7 count as 7; numbers beyond 11 change nothing.
TEST_F(MouseScreen, SetcursshapeShowsAndForgetsThePress) {
    struct Case {
        const char *name;
        bool shown_before;
        uint16_t n;
        CursShape slot;  // UserDefCurs2
        int hotx, hoty;  // as drawn
        uint16_t shown_shape;
    };
    const Case cases[] = {
        {"hidden, shape 3", false, 3, {}, 2, 6, 3},
        {"shown, shape 5", true, 5, {}, 3, 3, 5},
        {"shown, the same shape again", true, 0, {}, 0, 0, 0},
        {"zero slot", true, 9, {}, 0, 0, 9},
        {"hot spot beyond the cell", true, 9, {{0xFF, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xFF}, 9, 200}, 7, 7, 9},
        {"number 12 changes nothing", true, 12, {}, 0, 0, 0},
        {"number 0xFFFF changes nothing", true, 0xFFFF, {}, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setcursshape(0);
        if (!c.shown_before)
            mhidecursor();
        UserDefCurs2 = c.slot;
        setmpos(120, 80);
        sim::mouse_event(bus(), 0, 0, 1);  // left pressed
        sim::mouse_event(bus(), 0, 0, 0);
        ASSERT_EQ(mousekey, 0x02);
        clear_trace();
        setcursshape(c.n);
        if (c.n > 11) {
            EXPECT_TRUE(events().empty());
            EXPECT_EQ(mousekey, 0x02);
        } else {
            EXPECT_EQ(mousekey, 0);
            EXPECT_EQ(mleftpressed(), 0);
        }
        EXPECT_TRUE(screen_is(with_cursor(picture, cursshapes[c.shown_shape], c.hotx, c.hoty, 120, 80)));
        mhidecursor();
        EXPECT_TRUE(screen_is(picture));
        // a hidden cursor stays hidden at the next event
        clear_trace();
        sim::mouse_event(bus(), 4, 4, 0);
        EXPECT_TRUE(screen_is(picture));
    }
    UserDefCurs2 = {};
}

// Without a driver the cursor is never shown: nothing is written, no
// driver is called, and interrupts stay enabled.
TEST_F(Planar, NoDriverNoCursor) {
    sim::install_mouse_driver(bus(), sim::MouseDriverKind::IretVector);
    ASSERT_EQ(minitialize(50, 150, 7), 0);
    Planes before = planes();
    clear_trace();
    mshowcursor();
    setcursshape(3);
    mhidecursor();
    EXPECT_EQ(bus().trace.total(), 0u);
    EXPECT_TRUE(bus().interrupts_enabled);
    EXPECT_EQ(planes(), before);
}

} // namespace
} // namespace test
