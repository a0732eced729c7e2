// Interrupt vectors of the program's own: getvect/setvect on the vector
// table in RAM, INT n, the timer's and the mouse's interrupts reaching a
// handler through its vector, chaining to what was there, and the end of
// interrupt a handler that does not chain owes the controller.
#include "tests/support/machine.h"
#include "platform/sim/mouse_driver.h"
#include "platform/sim/pic.h"

#include <string>
#include <vector>

namespace test {

namespace {

std::vector<std::string> calls;  // what the handlers saw, in order
bool flag_inside = true;
FARADDR previous;

void note_a() {
    calls.push_back("a");
    flag_inside = sim::pc().interrupts_enabled;
}
void note_b() { calls.push_back("b"); }
void chains() {
    calls.push_back("chains");
    chainintr(previous);
}
void ends_interrupt() {
    calls.push_back("eoi");
    outportb(0x20, 0x20);
}
void keeps_interrupt() { calls.push_back("keeps"); }

class Vectors : public TestPc {
  protected:
    void SetUp() override {
        TestPc::SetUp();
        calls.clear();
        flag_inside = true;
    }
};

// setvect writes the two words of the vector, offset first, with the
// flag clear around them, and sets it again only when it was set;
// getvect reads them in the same order. Each handler has its own address,
// the same on every call.
TEST_F(Vectors, SetAndGetGoThroughTheTableInRam) {
    FARADDR a = interrupthandler(note_a), b = interrupthandler(note_b);
    EXPECT_EQ(interrupthandler(note_a).off, a.off);
    EXPECT_NE(a.off, b.off);
    FARADDR old = getvect(0x60);
    EXPECT_EQ(old.seg, sim::iret_entry.seg);
    EXPECT_EQ(old.off, sim::iret_entry.off);
    for (bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "flag set" : "flag clear");
        enabled ? enable() : disable();
        clear_trace();
        setvect(0x60, a);
        std::vector<Expect> want = {{sim::Op::Cli, 0, 0, 0},
                                    {sim::Op::Write16, 0x0000, 0x0180, a.off},
                                    {sim::Op::Write16, 0x0000, 0x0182, a.seg}};
        if (enabled)
            want.push_back({sim::Op::Sti, 0, 0, 0});
        EXPECT_TRUE(accesses_are(events(), want));
        EXPECT_EQ(bus().interrupts_enabled, enabled);
        clear_trace();
        FARADDR got = getvect(0x60);
        EXPECT_TRUE(accesses_are(events(), {rd16(0x0000, 0x0180, a.off), rd16(0x0000, 0x0182, a.seg)}));
        EXPECT_EQ(got.seg, a.seg);
        EXPECT_EQ(got.off, a.off);
        setvect(0x60, old);
        EXPECT_TRUE(bus().program_vectors().empty()) << "restored";
    }
    enable();
}

// INT n goes where the vector points: the handler runs with the flag
// clear and the return restores it; another vector, another handler.
TEST_F(Vectors, SoftwareInterruptReachesTheHandler) {
    setvect(0x60, interrupthandler(note_a));
    setvect(0x61, interrupthandler(note_b));
    REGS r = {};
    int86(0x60, &r);
    int86(0x61, &r);
    int86(0x60, &r);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "a"}));
    EXPECT_FALSE(flag_inside);
    EXPECT_TRUE(bus().interrupts_enabled);
    EXPECT_EQ(bus().program_vectors(), (std::vector<uint8_t>{0x60, 0x61}));
}

// IRQ 0 through vector 0x08: a handler that chains to the BIOS's gets
// every tick counted; one that ends the interrupt itself gets every tick
// and the BIOS none; one that does neither holds the line in service and
// gets one tick only, as on a PC.
TEST_F(Vectors, TimerInterruptAndTheEndOfInterrupt) {
    struct Case {
        const char *name;
        INTHANDLER handler;
        size_t calls;        // in one second: 18 ticks
        uint32_t bios_ticks;
    } cases[] = {
        {"chains to the BIOS", chains, 18, 18},
        {"ends the interrupt itself", ends_interrupt, 18, 0},
        {"does neither", keeps_interrupt, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim::power_on();
        calls.clear();
        previous = getvect(0x08);
        setvect(0x08, interrupthandler(c.handler));
        delay(1000);
        EXPECT_EQ(calls.size(), c.calls);
        EXPECT_EQ(bus().ticks(), c.bios_ticks);
        EXPECT_EQ(bus().pic.isr, c.calls == 1 ? 0x01 : 0x00);
        setvect(0x08, previous);
    }
}

// The BIOS's INT 08h calls INT 1Ch at every tick: a handler there sees
// them all; a chained handler on 0x08 and one on 0x1C both run, in order.
TEST_F(Vectors, TickHookAndChainedTimerTogether) {
    previous = getvect(0x08);
    setvect(0x08, interrupthandler(chains));
    setvect(0x1C, interrupthandler(note_b));
    delay(120);  // two ticks at 54.9 ms
    EXPECT_EQ(calls, (std::vector<std::string>{"chains", "b", "chains", "b"}));
}

// The mouse's interrupt comes through vector 0x74: a handler there sees
// the event first; chained, the driver takes it in; not chained, the
// driver never sees it.
TEST_F(Vectors, MouseInterruptThroughItsVector) {
    for (bool chained : {true, false}) {
        SCOPED_TRACE(chained ? "chained" : "kept");
        sim::power_on();
        calls.clear();
        previous = getvect(sim::mouse_vector);
        setvect(sim::mouse_vector, interrupthandler(chained ? chains : note_b));
        int16_t x = bus().mouse.x;
        sim::mouse_event(bus(), 40, 0, 0);
        EXPECT_EQ(calls.size(), 1u);
        EXPECT_EQ(bus().mouse.x != x, chained);
        setvect(sim::mouse_vector, previous);
    }
}

// Chaining to where there is no code would crash a PC: a MachineFault
// that names the address, and the flag as it was.
TEST_F(Vectors, ChainingNowhereIsAFault) {
    struct Case {
        FARADDR to;
        const char *message;
    } cases[] = {
        {{0, 0}, "an interrupt handler chained to 0000:0000, where the virtual PC has no code"},
        {{0x1234, 0x0010}, "an interrupt handler chained to 1234:0010, where the virtual PC has no code"},
        {{sim::int_handler_seg, 0xC002}, "an interrupt handler chained to F000:C002, where the virtual PC has no code"},
    };
    for (const Case &c : cases) {
        try {
            chainintr(c.to);
            ADD_FAILURE() << c.message << ": no fault";
        } catch (const sim::MachineFault &f) {
            EXPECT_STREQ(f.what(), c.message);
        }
        EXPECT_TRUE(bus().interrupts_enabled);
    }
}

} // namespace

} // namespace test
