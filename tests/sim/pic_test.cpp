// The 8259A interrupt controller as a program reaches it through ports
// 0x20 and 0x21: the mask, the end of interrupt, the initialisation
// sequence and what port 0x20 reads.
#include "tests/support/machine.h"

#include "platform/ports.h"

namespace test {
namespace {

uint32_t tick_count() { return static_cast<uint32_t>(peek(0x0040, 0x006C) | peek(0x0040, 0x006E) << 16); }

// Port 0x21 masks IRQ 0: the count stands still, and the request held
// meanwhile comes in once the mask is cleared. An INT 0x08 that does not
// end the interrupt at port 0x20 gets no further IRQ 0; one that does,
// gets them all.
TEST_F(TestPc, ControllerMaskAndEndOfInterrupt) {
    EXPECT_EQ(inportb(PIC_DATA) & 0x01, 0) << "IRQ 0 unmasked";
    outportb(PIC_DATA, 0x01);
    delay(500);
    EXPECT_EQ(tick_count(), 0u);
    outportb(PIC_DATA, 0x00);
    EXPECT_EQ(tick_count(), 1u);

    for (bool eoi : {false, true}) {
        sim::power_on();
        int calls = 0;
        sim::pc().install_service(0x08, [&calls, eoi](REGS &) {
            calls++;
            if (eoi)
                outportb(PIC_COMMAND, PIC_EOI);
        });
        delay(1000);
        EXPECT_EQ(calls, eoi ? 18 : 1) << (eoi ? "with" : "without") << " end of interrupt";
    }
}

// The controller programmed anew (ICW1 to ICW4) with vectors from 0x50:
// IRQ 0 comes in through INT 0x50, every line masked until OCW1; OCW3
// selects what port 0x20 reads.
TEST_F(TestPc, ControllerInitialisationMovesTheVectors) {
    int calls = 0;
    bus().install_service(0x50, [&calls](REGS &) {
        calls++;
        outportb(PIC_COMMAND, PIC_EOI);
    });
    outportb(PIC_COMMAND, 0x11);  // ICW1: edge, cascade, ICW4 follows
    outportb(PIC_DATA, 0x50);     // ICW2: vector base
    outportb(PIC_DATA, 0x04);     // ICW3
    outportb(PIC_DATA, 0x01);     // ICW4: 8086 mode
    EXPECT_EQ(inportb(PIC_DATA), 0x00) << "mask cleared by the initialisation";
    outportb(PIC_DATA, 0xFE);     // OCW1
    EXPECT_EQ(inportb(PIC_DATA), 0xFE);
    delay(1000);
    EXPECT_EQ(calls, 18);
    EXPECT_EQ(tick_count(), 0u) << "INT 0x08 no longer called";

    outportb(PIC_DATA, 0xFF);  // a request held in IRR
    delay(60);
    outportb(PIC_COMMAND, 0x0A);  // OCW3: read IRR
    EXPECT_EQ(inportb(PIC_COMMAND), 0x01);
    outportb(PIC_COMMAND, 0x0B);  // OCW3: read ISR
    EXPECT_EQ(inportb(PIC_COMMAND), 0x00);
}

} // namespace
} // namespace test
