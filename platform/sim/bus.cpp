#include "bus.h"

#include "bios.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace sim {

namespace {

constexpr uint32_t physical(uint16_t seg, uint16_t off) {
    return ((static_cast<uint32_t>(seg) << 4) + off) & 0xFFFFF;
}
constexpr uint32_t vga_start = 0xA0000, vga_end = 0xC0000, rom_start = 0xC0000;
constexpr uint32_t tick_word = 0x46C;
constexpr uint16_t far_handler_seg = 0xF000, far_handler_base = 0xE000;

std::unique_ptr<Bus> machine;

} // namespace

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
    machine = std::make_unique<Bus>();
    Bus &bus = *machine;
    reset(bus.vga);
    bus.output = [](const char *s, size_t n) {
        std::fwrite(s, 1, n, stdout);
        std::fflush(stdout);
    };
    install_video_bios(bus, it->second);
    bus.trace.clear();
}

uint8_t Bus::raw_read(uint32_t a) {
    if (a >= vga_start && a < vga_end)
        return vga.read(a - vga_start);
    if (a >= tick_word && a < tick_word + 4)
        return static_cast<uint8_t>(clock.ticks() >> (8 * (a - tick_word)));
    return memory[a];
}

void Bus::raw_write(uint32_t a, uint8_t v) {
    if (a >= vga_start && a < vga_end)
        vga.write(a - vga_start, v);
    else if (a < rom_start && (a < tick_word || a >= tick_word + 4))
        memory[a] = v;
}

void Bus::poke_physical(uint32_t a, uint8_t v) { memory[a & 0xFFFFF] = v; }

void Bus::step() {
    accesses++;
    clock.advance(clock.access_ns);
    deliver_due();
}

void Bus::deliver_due() {
    while (interrupts_enabled && !pending.empty()) {
        auto due = std::find_if(pending.begin(), pending.end(), [&](const PendingInterrupt &p) {
            return (p.at_access && accesses >= p.at_access) || (p.at_ns && clock.ns >= p.at_ns);
        });
        if (due == pending.end())
            return;
        auto service = std::move(due->service);
        pending.erase(due);
        interrupts_enabled = false;
        service();
        interrupts_enabled = true;  // IRET restores the flag
    }
}

uint8_t Bus::read8(uint16_t seg, uint16_t off, bool block) {
    step();
    uint8_t v = raw_read(physical(seg, off));
    trace.record({Op::Read8, block, -1, seg, off, v, 0});
    return v;
}

uint16_t Bus::read16(uint16_t seg, uint16_t off) {
    step();
    uint16_t v = static_cast<uint16_t>(raw_read(physical(seg, off)) |
                                       raw_read(physical(seg, static_cast<uint16_t>(off + 1))) << 8);
    trace.record({Op::Read16, false, -1, seg, off, v, 0});
    return v;
}

void Bus::write8(uint16_t seg, uint16_t off, uint8_t value, bool block) {
    step();
    raw_write(physical(seg, off), value);
    trace.record({Op::Write8, block, -1, seg, off, value, 0});
}

void Bus::write16(uint16_t seg, uint16_t off, uint16_t value, bool block) {
    step();
    raw_write(physical(seg, off), static_cast<uint8_t>(value));
    raw_write(physical(seg, static_cast<uint16_t>(off + 1)), static_cast<uint8_t>(value >> 8));
    trace.record({Op::Write16, block, -1, seg, off, value, 0});
}

void Bus::out8(uint16_t port, uint8_t value) {
    step();
    int16_t reg = static_cast<int16_t>(vga.selected_register(port));
    vga.out(port, value);
    trace.record({Op::Out8, false, reg, 0, port, value, 0});
}

void Bus::out16(uint16_t port, uint16_t value) {
    step();
    vga.out(port, static_cast<uint8_t>(value));
    int16_t reg = static_cast<int16_t>(vga.selected_register(static_cast<uint16_t>(port + 1)));
    vga.out(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
    trace.record({Op::Out16, false, reg, 0, port, value, 0});
}

uint8_t Bus::in8(uint16_t port) {
    step();
    int16_t reg = static_cast<int16_t>(vga.selected_register(port));
    uint8_t v = vga.in(port);
    trace.record({Op::In8, false, reg, 0, port, v, 0});
    return v;
}

void Bus::interrupt(uint8_t intno, REGS &regs) {
    step();
    trace.record({Op::Int, false, -1, 0, 0, intno, regs.ax});
    if (services[intno]) {
        // A software interrupt clears IF for its service; the IRET restores it.
        bool was = interrupts_enabled;
        interrupts_enabled = false;
        services[intno](regs);
        interrupts_enabled = was;
    }
}

void Bus::set_interrupt_flag(bool enabled) {
    step();
    trace.record({enabled ? Op::Sti : Op::Cli, false, -1, 0, 0, 0, 0});
    interrupts_enabled = enabled;
    deliver_due();
}

void Bus::interrupt_after(uint64_t n, std::function<void()> service) {
    pending.push_back({accesses + std::max<uint64_t>(n, 1), 0, std::move(service)});
}

void Bus::interrupt_at(uint64_t ns, std::function<void()> service) {
    pending.push_back({0, std::max<uint64_t>(ns, 1), std::move(service)});
}

void Bus::wait(uint64_t ns) {
    uint64_t end = clock.ns + ns;
    for (;;) {
        uint64_t next = end;
        if (interrupts_enabled)
            for (auto &p : pending)
                if (p.at_ns && p.at_ns < next)
                    next = std::max(p.at_ns, clock.ns);
        clock.ns = next;
        deliver_due();
        if (next == end)
            return;
    }
}

void Bus::call_far(FARADDR address, const REGS &regs) {
    uint16_t i = static_cast<uint16_t>((address.off - far_handler_base) / 4);
    if (address.seg == far_handler_seg && address.off >= far_handler_base && i < far_handlers.size() &&
        far_handlers[i])
        far_handlers[i](&regs);
}

} // namespace sim
