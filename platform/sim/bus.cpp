/*
 * Carries out the program's memory, port and interrupt accesses on one shared virtual machine, and
 * lets virtual time and interrupts come in between them. An access first calls step(), which
 * charges its time, runs due happenings and delivers due interrupts; then it takes effect and is
 * recorded in the trace. Function entries and waits move the same clock without an access.
 * Happenings run whatever the interrupt flag says, while pending interrupts wait until the machine
 * accepts them.
 */
#include "bus.h"

#include "bios.h"
#include "mouse.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace sim {

namespace {

constexpr uint32_t physical(uint16_t seg, uint16_t off) {
    // The sum is cut to 20 bits, so addresses wrap at 1 MB: FFFF:0010 gives 0x100000 and becomes
    // 0.
    return ((static_cast<uint32_t>(seg) << 4) + off) & 0xFFFFF;
}
constexpr uint32_t physical(FARADDR a) { return physical(a.seg, a.off); }
constexpr uint32_t vga_start = 0xA0000, vga_end = 0xC0000, rom_start = 0xC0000;
constexpr uint32_t tick_word = 0x46C;
constexpr uint16_t far_handler_seg = 0xF000, far_handler_base = 0xE000;
constexpr uint8_t iret = 0xCF;

std::unique_ptr<Bus> machine;

// Leaves an interrupt as its IRET does, also when the service throws.
struct InterruptReturn {
    Bus &bus;
    bool flag;
    ~InterruptReturn() {
        bus.interrupts_enabled = flag;
        bus.in_interrupt = false;
    }
};

} // namespace

// Powers on a default machine at first use. A later power_on() destroys it, so don't keep the
// reference across one.
Bus &pc() {
    if (!machine)
        power_on();
    return *machine;
}

void power_on(const std::string &font_path) {
    static std::map<std::string, Font> fonts;
    auto it = fonts.find(font_path);
    if (it == fonts.end())
        it = fonts.emplace(font_path, load_font(font_path)).first;
    // The font is loaded before the old machine is replaced, and the cache keeps its reference
    // valid for the video BIOS below.
    machine = std::make_unique<Bus>();
    Bus &bus = *machine;
    reset(bus.vga);
    bus.poke_physical(physical(iret_entry), iret);
    // Vectors lead to a bare IRET first, so an interrupt without a service simply returns. The
    // BIOS and mouse driver installed below then take over their own.
    for (int n = 0; n < 256; n++)
        bus.set_vector(static_cast<uint8_t>(n), iret_entry);
    bus.output = [](const char *s, size_t n) {
        std::fwrite(s, 1, n, stdout);
        std::fflush(stdout);
    };
    install_video_bios(bus, it->second);
    install_mouse_driver(bus, MouseDriverKind::Present);
    bus.trace.clear();
}

void function_entry() {
    if (machine)
        machine->function_entry();
}

// The tick count isn't kept in memory: its four bytes are cut from the clock at the moment of
// reading, so 0x46D yields bits 8 to 15.
uint8_t Bus::raw_read(uint32_t a) {
    if (a >= vga_start && a < vga_end)
        return vga.read(a - vga_start);
    if (a >= tick_word && a < tick_word + 4)
        return static_cast<uint8_t>(clock.ticks() >> (8 * (a - tick_word)));
    return memory[a];
}

// Writes to ROM and to the tick count are dropped. Setup code that must fill ROM uses
// poke_physical(), which skips these checks.
void Bus::raw_write(uint32_t a, uint8_t v) {
    if (a >= vga_start && a < vga_end)
        vga.write(a - vga_start, v);
    else if (a < rom_start && (a < tick_word || a >= tick_word + 4))
        memory[a] = v;
}

void Bus::poke_physical(uint32_t a, uint8_t v) { memory[a & 0xFFFFF] = v; }

void Bus::set_vector(uint8_t n, FARADDR address) {
    uint32_t v = 4u * n;
    poke_physical(v, static_cast<uint8_t>(address.off));
    poke_physical(v + 1, static_cast<uint8_t>(address.off >> 8));
    poke_physical(v + 2, static_cast<uint8_t>(address.seg));
    poke_physical(v + 3, static_cast<uint8_t>(address.seg >> 8));
}

FARADDR Bus::vector(uint8_t n) const {
    uint32_t v = 4u * n;
    return {static_cast<uint16_t>(memory[v + 2] | memory[v + 3] << 8),
            static_cast<uint16_t>(memory[v] | memory[v + 1] << 8)};
}

// interrupt() finds a service by the address its vector holds, so a program may save that address,
// replace the vector and later put it back.
void Bus::install_service(uint8_t n, std::function<void(REGS &)> service) {
    services[n] = std::move(service);
    set_vector(n, service_entry(n));
}

// Counting comes before delivery: an interrupt_after(1) queued at access 10 is due at access 11
// and runs before that access takes effect.
void Bus::step() {
    accesses++;
    entries_since_access = 0;
    clock.advance(clock.access_ns);
    run_happenings();
    deliver_due();
}

void Bus::at_time(uint64_t ns, std::function<void()> happening) {
    happenings.push_back({ns, std::move(happening)});
    next_happening = std::min(next_happening, ns);
}

void Bus::run_happenings() {
    while (next_happening <= clock.ns) {
        auto due = std::min_element(happenings.begin(), happenings.end(),
                                    [](const Happening &a, const Happening &b) { return a.ns < b.ns; });
        // Taken out, and the next time worked out anew, before it runs, because it may schedule
        // more through at_time(). One that reschedules itself must choose a later time, or this
        // loop doesn't end.
        auto run = std::move(due->run);
        happenings.erase(due);
        next_happening = UINT64_MAX;
        for (const Happening &h : happenings)
            next_happening = std::min(next_happening, h.ns);
        run();
    }
}

void Bus::function_entry() {
    clock.advance(clock.access_ns);
    // Many entries with no access between them mean the program is spinning on a variable, so time
    // jumps to whatever may change it.
    if (++entries_since_access >= idle_entries) {
        entries_since_access = 0;
        skip_to_next_scheduled();
    }
    run_happenings();
    deliver_due();
}

void Bus::note(Access a) {
    a.time = clock.ns;
    trace.record(a);
}

void Bus::run_interrupt(const std::function<void()> &service) {
    // An interrupt raised inside a service runs as part of it; only the outermost one saves and
    // restores the flag.
    if (in_interrupt) {
        service();
        return;
    }
    InterruptReturn iret_{*this, interrupts_enabled};
    in_interrupt = true;
    interrupts_enabled = false;
    service();
}

void Bus::deliver_due() {
    while (accepting() && !pending.empty()) {
        auto due = std::find_if(pending.begin(), pending.end(), [&](const PendingInterrupt &p) {
            // A zero in either field means that condition is unused. Among several due, the one
            // queued first runs, even if another has the earlier time.
            return (p.at_access && accesses >= p.at_access) || (p.at_ns && clock.ns >= p.at_ns);
        });
        if (due == pending.end())
            return;
        auto service = std::move(due->service);
        pending.erase(due);
        run_interrupt(service);
    }
}

void Bus::skip_to_next_scheduled() {
    uint64_t next = next_happening;
    // Interrupts that can't be accepted now are left out, as jumping to their time would deliver
    // nothing.
    if (accepting())
        for (const PendingInterrupt &p : pending)
            if (p.at_ns && p.at_ns < next)
                next = p.at_ns;
    if (next != UINT64_MAX)
        clock.ns = std::max(clock.ns, next);
}

uint8_t Bus::read8(uint16_t seg, uint16_t off, bool block) {
    step();
    uint8_t v = raw_read(physical(seg, off));
    note({Op::Read8, block, -1, seg, off, v, 0});
    return v;
}

// Both bytes count as one access, so no interrupt comes between them. The high byte's offset wraps
// in the segment: at FFFF it is read from 0000.
uint16_t Bus::read16(uint16_t seg, uint16_t off) {
    step();
    uint16_t v = static_cast<uint16_t>(raw_read(physical(seg, off)) |
                                       raw_read(physical(seg, static_cast<uint16_t>(off + 1))) << 8);
    note({Op::Read16, false, -1, seg, off, v, 0});
    return v;
}

void Bus::write8(uint16_t seg, uint16_t off, uint8_t value, bool block) {
    step();
    raw_write(physical(seg, off), value);
    note({Op::Write8, block, -1, seg, off, value, 0});
}

void Bus::write16(uint16_t seg, uint16_t off, uint16_t value, bool block) {
    step();
    raw_write(physical(seg, off), static_cast<uint8_t>(value));
    raw_write(physical(seg, static_cast<uint16_t>(off + 1)), static_cast<uint8_t>(value >> 8));
    note({Op::Write16, block, -1, seg, off, value, 0});
}

void Bus::out8(uint16_t port, uint8_t value) {
    step();
    // Asked before the write, which may itself change the selection.
    int16_t reg = static_cast<int16_t>(vga.selected_register(port));
    vga.out(port, value);
    note({Op::Out8, false, reg, 0, port, value, 0});
}

void Bus::out16(uint16_t port, uint16_t value) {
    step();
    vga.out(port, static_cast<uint8_t>(value));
    // The low byte may have just selected the register the high byte goes to, so this is asked
    // between the two: 0x0F02 to port 0x3C4 is noted under register 2.
    int16_t reg = static_cast<int16_t>(vga.selected_register(static_cast<uint16_t>(port + 1)));
    vga.out(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
    note({Op::Out16, false, reg, 0, port, value, 0});
}

uint8_t Bus::in8(uint16_t port) {
    step();
    int16_t reg = static_cast<int16_t>(vga.selected_register(port));
    uint8_t v = vga.in(port);
    note({Op::In8, false, reg, 0, port, v, 0});
    return v;
}

void Bus::interrupt(uint8_t intno, REGS &regs) {
    step();
    // Noted before the service runs, so the trace holds AX as the caller set it.
    note({Op::Int, false, -1, 0, 0, intno, regs.ax});
    FARADDR to = vector(intno);
    uint32_t entry = physical(to);
    uint32_t first = physical(service_entry(0));
    // Service entries lie 4 bytes apart, so the distance from the first gives the number: 64 bytes
    // is service 16. Below the first, the subtraction wraps, which the next test excludes.
    uint32_t n = (entry - first) / 4;
    if (entry >= first && (entry - first) % 4 == 0 && n < 256 && services[n]) {
        // A software interrupt clears IF for its service; the IRET restores it.
        bool was = interrupts_enabled;
        interrupts_enabled = false;
        services[n](regs);
        interrupts_enabled = was;
        return;
    }
    if (memory[entry] == iret)
        return;
    char what[120];
    if (to.seg == 0 && to.off == 0)
        std::snprintf(what, sizeof what,
                      "INT %02Xh through a null interrupt vector: the program would jump to 0000:0000", intno);
    else
        std::snprintf(what, sizeof what, "INT %02Xh through vector %04X:%04X, where the virtual PC has no code",
                      intno, to.seg, to.off);
    throw MachineFault(what);
}

void Bus::set_interrupt_flag(bool enabled) {
    step();
    note({enabled ? Op::Sti : Op::Cli, false, -1, 0, 0, 0, 0});
    interrupts_enabled = enabled;
    // Interrupts held back while the flag was clear come in here, without waiting for the next
    // access.
    deliver_due();
}

void Bus::interrupt_after(uint64_t n, std::function<void()> service) {
    // At least one access ahead, as 0 would mark the condition unused; interrupt_at() raises its
    // time to 1 for the same reason.
    pending.push_back({accesses + std::max<uint64_t>(n, 1), 0, std::move(service)});
}

void Bus::interrupt_at(uint64_t ns, std::function<void()> service) {
    pending.push_back({0, std::max<uint64_t>(ns, 1), std::move(service)});
}

// Moves in hops from one scheduled time to the next, so that each thing runs at its own moment: a
// wait of 10 ms with a happening at 4 and an interrupt at 7 stops at 4, 7 and 10. What falls due
// exactly at the end still runs.
void Bus::wait(uint64_t ns) {
    note({Op::Wait, false, -1, 0, 0, 0, 0, ns});
    uint64_t end = clock.ns + ns;
    for (;;) {
        uint64_t next = std::min(end, std::max(next_happening, clock.ns));
        if (accepting())
            for (auto &p : pending)
                if (p.at_ns && p.at_ns < next)
                    next = std::max(p.at_ns, clock.ns);
        clock.ns = next;
        run_happenings();
        deliver_due();
        if (next == end)
            return;
    }
}

// Handlers are 4 bytes apart from the base, so offset 0xE008 is the third. An address outside the
// table is ignored.
void Bus::call_far(FARADDR address, const REGS &regs) {
    uint16_t i = static_cast<uint16_t>((address.off - far_handler_base) / 4);
    if (address.seg == far_handler_seg && address.off >= far_handler_base && i < far_handlers.size() &&
        far_handlers[i])
        far_handlers[i](&regs);
}

} // namespace sim
