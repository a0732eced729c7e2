/*
 * Holds the device table and the two walks over it, one that builds a machine and one that dumps
 * its state. assemble() runs a row's connect hook, which gives a device its pointers to the
 * scheduler, the interrupt controller or a neighbour, then attaches the row's handler to its port
 * ranges. describe() appends the section of every row, services included. The hooks take the
 * machine as an argument, so the one table serves any machine.
 */
#include "board.h"

#include "keyboard_bios.h"
#include "machine.h"
#include "platform/ports.h"
#include "platform/vga.h"

namespace sim {

const std::vector<BoardDevice> &board() {
    // Built on the first call and shared from then on. The lambdas capture nothing, which lets
    // them convert to the plain function pointers of BoardDevice.
    static const std::vector<BoardDevice> rows = {
        {"VGA",
         // both addressings of the CRT Controller and Input Status 1; 0x3CB and 0x3CD are not the VGA's
         {{CRTC_INDEX_MONO, CRTC_DATA_MONO},
          {INPUT_STATUS_1_MONO, INPUT_STATUS_1_MONO},
          {AC_INDEX, FEATURE_CONTROL_READ},
          {MISC_OUTPUT_READ, MISC_OUTPUT_READ},
          {GC_INDEX, GC_DATA},
          {CRTC_INDEX, CRTC_DATA},
          {INPUT_STATUS_1, INPUT_STATUS_1}},
         -1,
         [](Machine &m) { return port_handler(m.vga); },
         nullptr,
         [](const Machine &m, StateText &t) { describe(m.vga, m.clock.ns, t); }},
        {"8259A interrupt controller",
         {{PIC_COMMAND, PIC_DATA}},
         -1,
         [](Machine &m) { return port_handler(m.pic); },
         nullptr,
         [](const Machine &m, StateText &t) { describe(m.pic, t); }},
        {"8254 timer",
         {{PIT_CHANNEL0, PIT_CONTROL}},
         TIMER_IRQ,
         [](Machine &m) { return port_handler(m.pit); },
         [](Machine &m, const BoardDevice &row) {
             m.pit.scheduler = &m.scheduler;
             m.pit.pic = &m.pic;
             m.pit.irq = row.irq;
         },
         [](const Machine &m, StateText &t) { describe(m.pit, m.clock.ns, t); }},
        {"8042 keyboard controller",
         {{KBC_DATA, KBC_DATA}, {KBC_STATUS, KBC_STATUS}},
         KEYBOARD_IRQ,
         [](Machine &m) { return port_handler(m.keyboard); },
         [](Machine &m, const BoardDevice &row) {
             m.keyboard.scheduler = &m.scheduler;
             m.keyboard.pic = &m.pic;
             m.keyboard.irq = row.irq;
         },
         [](const Machine &m, StateText &t) { describe(m.keyboard, t); }},
        {"PC speaker's system control port",
         {{SYSTEM_CONTROL, SYSTEM_CONTROL}},
         -1,
         [](Machine &m) { return port_handler(m.speaker); },
         [](Machine &m, const BoardDevice &) {
             connect(m.speaker, m.pit);
             // The callback keeps a reference to m, so the machine must stay at its address while
             // the timer can call it. Only channel 2 drives the speaker; changes of the other
             // channels are dropped here.
             m.pit.changed = [&m](int channel, uint64_t ns) {
                 if (channel == 2)
                     m.speaker.changed(ns);
             };
         },
         [](const Machine &m, StateText &t) { describe(m.speaker, m.clock.ns, t); }},
        {"YM3812 FM synthesis chip",
         {{FM_INDEX, FM_DATA}},
         -1,  // its IRQ line is not wired on the common cards
         [](Machine &m) { return port_handler(m.opl); },
         [](Machine &m, const BoardDevice &) { connect(m.opl, m.scheduler); },
         [](const Machine &m, StateText &t) { describe(m.opl, m.clock.ns, t); }},
        {"BIOS keyboard services", {}, -1, nullptr, nullptr, describe_key_buffer},
        {"DOS", {}, -1, nullptr, nullptr, [](const Machine &m, StateText &t) { m.files.describe(t); }},
        {"mouse driver", {}, -1, nullptr, nullptr, [](const Machine &m, StateText &t) { describe(m.mouse, t); }},
    };
    return rows;
}

void assemble(Machine &m) {
    for (const BoardDevice &d : board()) {
        if (d.connect)
            d.connect(m, d);
        // Tested after connect, so a row without ports could still be given connections.
        if (!d.handler)
            continue;
        // Made once a row and attached to each of its ranges: the VGA's seven share one.
        PortHandler h = d.handler(m);
        for (const PortRange &r : d.ports)
            m.io.attach(d.name, r, h);
    }
}

void describe(const Machine &m, StateText &t) {
    // No null test here, unlike connect and handler: a new row must bring a describe function.
    for (const BoardDevice &d : board())
        d.describe(m, t);
}

} // namespace sim
