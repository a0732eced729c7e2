#include "machine.h"
#include "board.h"

#include "calls.h"

#include "calendar.h"
#include "dos.h"
#include "keyboard_bios.h"
#include "mouse_driver.h"
#include "video_bios.h"
#include "timer_bios.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace sim {

namespace {

constexpr uint32_t vga_start = 0xA0000, vga_end = 0xC0000;
constexpr uint8_t iret = 0xCF;

std::unique_ptr<Machine> machine;

// At exit, before the machine goes: function entries after it find none.
struct MachineOff {
    // machine_off is defined after machine and therefore destroyed before it.
    ~MachineOff();
} machine_off;

bool same(FARADDR a, FARADDR b) { return a.seg == b.seg && a.off == b.off; }

// Leaves an interrupt as its IRET does, also when the service throws.
struct InterruptReturn {
    Machine &m;
    bool flag;
    bool was_in_interrupt;
    // The saved values are copied when the object is made, so it has to be created before the
    // caller changes either flag.
    ~InterruptReturn() {
        m.interrupts_enabled = flag;
        m.in_interrupt = was_in_interrupt;
    }
};

// Puts the host buffer of a service back as it was, also when it throws.
struct BufferBack {
    Machine &m;
    void *was;
    ~BufferBack() { m.host_buffer = was; }
};

} // namespace

Machine *machine_on = nullptr;

namespace {
MachineOff::~MachineOff() { machine_on = nullptr; }
} // namespace

Machine &pc() {
    if (!machine)
        throw std::logic_error("no virtual PC is on: power_on() comes before the platform's services");
    return *machine;
}

void power_on(const std::string &font_path) {
    // Fonts stay cached by path for the whole process, so a later power-on with the same font does
    // not read the file again. A font that fails to load throws here, before the old machine is
    // touched.
    static std::map<std::string, Font> fonts;
    auto it = fonts.find(font_path);
    if (it == fonts.end())
        it = fonts.emplace(font_path, load_font(font_path)).first;
    // Cleared before the old machine is destroyed, so that nothing finds it through this pointer
    // while it goes.
    machine_on = nullptr;
    machine.reset();  // one machine at a time: the new one's devices must not see the old one's
    machine = std::make_unique<Machine>();
    machine_on = machine.get();
    Machine &m = *machine;
    // Every vector starts at this lone IRET and the installers below replace their own. interrupt
    // recognises an unserved number by its vector still pointing here.
    m.poke_physical(physical(iret_entry), iret);
    for (int n = 0; n < 256; n++)
        m.set_vector(static_cast<uint8_t>(n), iret_entry);
    m.output = [](const char *s, size_t n) {
        std::fwrite(s, 1, n, stdout);
        std::fflush(stdout);
    };
    install_timer_bios(m);
    install_keyboard_bios(m);
    install_video_bios(m, it->second);
    install_mouse_driver(m, MouseDriverKind::Present);
    // Looks up m.output at each call and keeps no copy, so replacing it later redirects this
    // output as well; warn below does the same.
    m.files.output = [&m](const char *s, size_t n) {
        if (m.output)
            m.output(s, n);
    };
    m.files.warn = [&m](const std::string &text) {
        if (m.warn)
            m.warn(text);
        else
            std::fprintf(stderr, "modex: warning: %s\n", text.c_str());
    };
    install_dos(m);
    install_clock_bios(m);
    // Drops whatever the installation recorded, so the trace starts empty.
    m.trace.clear();
}


void blocks_passed() {
    if (machine)
        machine->blocks_passed();
}

namespace {
std::vector<const void *> polling;
// With low above high no address passes the range test, which is how an empty list is skipped in
// function_entry.
uintptr_t polling_low = UINTPTR_MAX, polling_high = 0;  // the range they lie in
} // namespace

void set_polling_functions(const std::vector<const void *> &functions) {
    polling = functions;
    polling_low = UINTPTR_MAX, polling_high = 0;
    for (const void *f : functions) {
        polling_low = std::min(polling_low, reinterpret_cast<uintptr_t>(f));
        polling_high = std::max(polling_high, reinterpret_cast<uintptr_t>(f));
    }
}

void function_entry(const void *fn) {
    if (!machine)
        return;
    uintptr_t a = reinterpret_cast<uintptr_t>(fn);
    // The range test comes first to spare functions outside it the search through the list, as
    // this runs at function entries.
    if (a >= polling_low && a <= polling_high && std::find(polling.begin(), polling.end(), fn) != polling.end())
        machine->entries_since_access += idle_entries / 4 - 1;
    machine->function_entry();
}

Machine::Machine() {
    // each device as at power-on
    reset(vga);
    reset(pic);
    reset(pit);
    assemble(*this);
    pic.changed = [this] { due_changed_ = true; };
    keyboard.changed = [this] { due_changed_ = true; };
    opl.changed = [this] { due_changed_ = true; };
}

// Picks the device by physical address without counting, charging or tracing the access; the
// callers do that. The VGA gets the address relative to 0xA0000, so 0xB8000 reaches it as 0x18000.
uint8_t Machine::raw_read(uint32_t a) {
    if (a >= vga_start && a < vga_end)
        return vga.read(a - vga_start);
    return memory.read(a);
}

void Machine::raw_write(uint32_t a, uint8_t v) {
    if (a >= vga_start && a < vga_end) {
        beam.catch_up(clock.ns);
        vga.write(a - vga_start, v);
    } else {
        memory.write(a, v);
    }
}

// Goes straight to the memory array, also for addresses in the VGA's range, and wraps at 1 MB:
// 0x100000 lands on 0.
void Machine::poke_physical(uint32_t a, uint8_t v) { memory[a & 0xFFFFF] = v; }

void Machine::set_vector(uint8_t n, FARADDR address) {
    // A vector takes four bytes, offset first: that of INT 09h has its offset at 0x24 and its
    // segment at 0x26.
    memory.set_word(4u * n, address.off);
    memory.set_word(4u * n + 2, address.seg);
}

FARADDR Machine::vector(uint8_t n) const { return {memory.word(4u * n + 2), memory.word(4u * n)}; }

void Machine::install_service(uint8_t n, std::function<void(REGS &)> service) {
    services[n] = std::move(service);
    // The address stands for the service: call_interrupt_address works n out of it again. A
    // program that saved this vector before hooking it can therefore still chain to the service.
    set_vector(n, service_entry(n));
}

uint32_t Machine::ticks() const { return memory.dword(bda_tick_count); }

void Machine::at_time(uint64_t ns, std::function<void()> happening) {
    scheduler.at_time(ns, EventKind::Happening, std::move(happening));
    due_changed_ = true;
}

void Machine::interrupt_after(uint64_t n, std::function<void()> service) {
    // At least one access ahead, so a request for 0 falls due at the next access.
    scheduler.at_access(accesses + std::max<uint64_t>(n, 1), EventKind::Interrupt, std::move(service));
    due_changed_ = true;
}

void Machine::interrupt_at(uint64_t ns, std::function<void()> service) {
    scheduler.at_time(std::max<uint64_t>(ns, 1), EventKind::Interrupt, std::move(service));
    due_changed_ = true;
}

void Machine::run_interrupt(const std::function<void()> &service) {
    // the interrupted service's buffer is not the handler's: its own calls
    // bring theirs, int86()'s use DS:DX
    BufferBack keep{*this, host_buffer};
    host_buffer = nullptr;
    if (in_interrupt) {
        service();
        return;
    }
    InterruptReturn iret_{*this, interrupts_enabled, false};
    in_interrupt = true;
    interrupts_enabled = false;
    program_calls.interrupts++;
    program_calls.interrupted_depth = program_calls.depth;
    due_changed_ = true;  // what came due meanwhile is looked at after the return
    service();
}

void Machine::hardware_interrupt(uint8_t vec) {
    run_interrupt([&] {
        REGS regs = {};
        call_vector(vec, regs);
    });
}

// Runs what the runner scheduled, as host work (host_work), also when it
// throws (a stop of the run).
void Machine::host_work_for(const std::function<void()> &work) {
    struct Counted {
        Machine &m;
        explicit Counted(Machine &on) : m(on) {
            m.host_work.store(m.host_work.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        }
        ~Counted() {
            m.host_work.store(m.host_work.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
            m.moved();
        }
    } counted(*this);
    work();
}

// Runs everything that is due now and may run: happenings whatever the
// flag, interrupts (scheduled ones and the interrupt controller's) while
// the flag is set and none is served, earliest first.
void Machine::deliver_due() {
    for (;;) {
        due_changed_ = false;
        scheduler.promote(accesses, clock.ns);
        enum { none, happening, background, scheduled, controller } what = none;
        Stamp best;
        auto consider = [&](Stamp s, decltype(what) w) {
            if (!s.none() && s.ns <= clock.ns && s < best) {
                best = s;
                what = w;
            }
        };
        consider(scheduler.first(EventKind::Happening), happening);
        consider(scheduler.first(EventKind::Background), background);
        int line = -1;
        if (accepting()) {
            consider(scheduler.first(EventKind::Interrupt), scheduled);
            line = pic.pending();
            if (line >= 0) {
                Stamp raised = pic.raised[line];
                consider(raised.none() ? Stamp{clock.ns, 0} : raised, controller);
            }
        }
        switch (what) {
        case none:
            due_access_ = scheduler.first_access();
            due_ns_ = pic.pending() >= 0 ? 0 : scheduler.first_ns();
            return;
        case happening: host_work_for(scheduler.take(EventKind::Happening)); break;
        case background: host_work_for(scheduler.take(EventKind::Background)); break;
        case scheduled: run_interrupt(scheduler.take(EventKind::Interrupt)); break;
        case controller: hardware_interrupt(pic.acknowledge(line)); break;
        }
    }
}

// Moves time on to ns, running what falls due on the way at its moment.
void Machine::run_until(uint64_t end) {
    for (;;) {
        moved();
        deliver_due();
        uint64_t next = std::min(scheduler.first(EventKind::Happening).ns, scheduler.first(EventKind::Background).ns);
        // Interrupts that cannot be taken now must not count: the loop would keep choosing a
        // moment already reached and never get on.
        if (accepting())
            next = std::min(next, scheduler.first(EventKind::Interrupt).ns);
        if (next > end) {
            // An event may itself have moved the clock past this point, and max keeps it from
            // going back.
            clock.ns = std::max(clock.ns, end);
            deliver_due();
            return;
        }
        clock.ns = std::max(clock.ns, next);
    }
}

// The timer's ticks change nothing but the BIOS's count in RAM, which a
// loop without accesses cannot see, unless the program has hooked INT 0x08
// or INT 0x1C: then a tick is an event like any other.
void Machine::skip_to_next_scheduled() {
    bool ticks_seen = !same(vector(0x08), service_entry(0x08)) || !same(vector(0x1C), iret_entry);
    uint64_t next = scheduler.first(EventKind::Happening).ns;
    if (accepting()) {
        next = std::min(next, scheduler.first(EventKind::Interrupt).ns);
        if (ticks_seen)
            next = std::min(next, scheduler.first(EventKind::Background).ns);
    }
    // With nothing else to come, the background event still gives the clock somewhere to go.
    if (next == UINT64_MAX)
        next = scheduler.first(EventKind::Background).ns;
    if (next != UINT64_MAX && next > clock.ns)
        run_until(next);
}


void Machine::blocks_passed() {
    uint64_t seen = accesses + program_calls.changes;
    spinning_ = seen == blocks_seen_;
    blocks_seen_ = seen;
    if (!spinning_) {
        moved();
        return;
    }
    uint64_t before = clock.ns;
    try {
        skip_to_next_scheduled();
    } catch (...) {
        if (!stranded)
            throw;  // the page's: its exceptions unwind the program's frames
        strand(std::current_exception());
    }
    if (clock.ns != before)
        moved();
}

// Compares the counters afresh, so an access made after the last check ends the spinning at once.
bool Machine::spinning() const { return spinning_ && accesses + program_calls.changes == blocks_seen_; }

// After each read of the program's: when it is the polled_reads-th in a
// row of one place to give one value, the reads a loop would make next
// that give it again, up to the first that may not (steady_until, virtual
// time) or at which something may fall due, made at once.
bool Machine::polls_again(Op op, uint16_t seg, uint16_t addr, bool program) const {
    return program && polled_.after == accesses && polled_.ns == clock.ns &&
           polled_.calls == program_calls.changes && polled_.op == op && polled_.addr == addr && polled_.seg == seg;
}

void Machine::polled(const Access &a, bool program, bool again, uint64_t steady_until) {
    if (!program)
        return;
    if (!again || a.value != polled_.value) {
        polled_ = {a.op, a.seg, a.addr, a.value, a.reg, program_calls.changes, 1, accesses, clock.ns};
        return;
    }
    polled_.after = accesses;
    polled_.ns = clock.ns;
    if (++polled_.same < polled_reads || !skip_polling)
        return;
    uint64_t n = quiet_accesses();
    if (steady_until != UINT64_MAX)  // the reads before it
        n = std::min(n, steady_until > clock.ns ? (steady_until - clock.ns - 1) / clock.access_ns : 0);
    if (n == 0)
        return;
    Access next = a;
    next.time = clock.ns + clock.access_ns;
    trace.record_repeated(next, n, clock.access_ns);
    accesses += n;
    clock.ns += n * clock.access_ns;
    moved();
    polled_.after = accesses;
    polled_.ns = clock.ns;
}

namespace {
bool in_vga_window(uint32_t a) { return a >= vga_start && a < vga_end; }
} // namespace

uint8_t Machine::read8(uint16_t seg, uint16_t off, bool block, bool program) {
    bool again = polls_again(Op::Read8, seg, off, program);
    step();
    uint32_t p = physical(seg, off);
    uint8_t v = raw_read(p);
    Access a{Op::Read8, block, -1, seg, off, v, 0};
    note(a);
    // memory outside the adapter changes only through an access or an event
    if (!block && !in_vga_window(p)) {
        a.time = clock.ns;
        polled(a, program, again, UINT64_MAX);
    }
    return v;
}

uint16_t Machine::read16(uint16_t seg, uint16_t off, bool program) {
    bool again = polls_again(Op::Read16, seg, off, program);
    step();
    uint32_t p = physical(seg, off), q = physical(seg, static_cast<uint16_t>(off + 1));
    uint16_t v = static_cast<uint16_t>(raw_read(p) | raw_read(q) << 8);
    Access a{Op::Read16, false, -1, seg, off, v, 0};
    note(a);
    if (!in_vga_window(p) && !in_vga_window(q)) {
        a.time = clock.ns;
        polled(a, program, again, UINT64_MAX);
    }
    return v;
}

void Machine::write8(uint16_t seg, uint16_t off, uint8_t value, bool block) {
    step();
    raw_write(physical(seg, off), value);
    note({Op::Write8, block, -1, seg, off, value, 0});
}

void Machine::write16(uint16_t seg, uint16_t off, uint16_t value, bool block) {
    step();
    raw_write(physical(seg, off), static_cast<uint8_t>(value));
    raw_write(physical(seg, static_cast<uint16_t>(off + 1)), static_cast<uint8_t>(value >> 8));
    note({Op::Write16, block, -1, seg, off, value, 0});
}

// The accesses that can be made from now before anything may fall due.
uint64_t Machine::quiet_accesses() const {
    if (due_changed_)
        return 0;
    // The access at which an event falls due is left out: at 100 accesses with one due at 105,
    // four are quiet, 101 to 104.
    uint64_t by_count = due_access_ > accesses ? due_access_ - accesses - 1 : 0;
    // The - 1 keeps the last quiet access short of the due moment: with 900 ns left and 300 ns an
    // access the result is 899 / 300 = 2, as a third would land on it.
    uint64_t by_time = due_ns_ > clock.ns ? (due_ns_ - clock.ns - 1) / clock.access_ns : 0;
    return std::min(by_count, by_time);
}

// count byte writes at consecutive physical addresses within one device.
void Machine::store_run(uint32_t a, uint8_t value, uint32_t count) {
    if (a >= vga_start && a < vga_end)
        vga.fill(a - vga_start, value, count);
    else
        for (uint32_t i = 0; i < count; i++)
            memory.write(a + i, value);
}

// A block store checks once for the next event that may fall due and makes
// the writes up to it at once, each counted, traced and charged as one
// access; the write at which something may be due goes the ordinary way.
void Machine::fill8(uint16_t seg, uint16_t off, uint8_t value, uint16_t count) {
    uint32_t done = 0;
    while (done < count) {
        uint16_t o = static_cast<uint16_t>(off + done);
        uint32_t a = physical(seg, o);
        uint64_t n = std::min<uint64_t>(quiet_accesses(), count - done);
        n = std::min<uint64_t>(n, 0x10000 - o);  // the offset wraps in its segment
        uint32_t region_end = a < vga_start ? vga_start : a < vga_end ? vga_end : 0x100000;
        n = std::min<uint64_t>(n, region_end - a);
        if (n > 0 && a >= vga_start && a < vga_end) {
            // the writes of a run all before the next scan line: the beam
            // sees the run's bytes at the row where they were written
            beam.catch_up(clock.ns + clock.access_ns);
            n = std::min<uint64_t>(n, (beam.next_ns() - 1 - clock.ns) / clock.access_ns);
        }
        if (n == 0) {
            write8(seg, o, value, true);
            done++;
            continue;
        }
        store_run(a, value, static_cast<uint32_t>(n));
        trace.record_run({Op::Write8, true, -1, seg, o, value, 0, 0, clock.ns + clock.access_ns}, n,
                         clock.access_ns);
        accesses += n;
        moved();
        clock.ns += n * clock.access_ns;
        entries_since_access = 0;
        done += static_cast<uint32_t>(n);
    }
}

void Machine::fill16(uint16_t seg, uint16_t off, uint16_t value, uint16_t count) {
    uint32_t done = 0;
    while (done < count) {
        uint64_t n = std::min<uint64_t>(quiet_accesses(), count - done);
        if (n == 0) {
            write16(seg, static_cast<uint16_t>(off + 2 * done), value, true);
            done++;
            continue;
        }
        uint16_t first = static_cast<uint16_t>(off + 2 * done);
        for (uint64_t k = 0; k < n; k++, done++) {
            uint16_t o = static_cast<uint16_t>(off + 2 * done);
            raw_write(physical(seg, o), static_cast<uint8_t>(value));
            raw_write(physical(seg, static_cast<uint16_t>(o + 1)), static_cast<uint8_t>(value >> 8));
        }
        trace.record_run({Op::Write16, true, -1, seg, first, value, 0, 0, clock.ns + clock.access_ns}, n,
                         clock.access_ns);
        accesses += n;
        clock.ns += n * clock.access_ns;
        moved();
        entries_since_access = 0;
    }
}

void Machine::check_answered(uint16_t port, bool write) {
    if (io.answers(port) ||
        std::find(unanswered_ports.begin(), unanswered_ports.end(), port) != unanswered_ports.end())
        return;
    // The port is remembered even when no callback is set, so it is reported at most once and a
    // callback set later does not hear of it.
    unanswered_ports.push_back(port);
    if (unanswered)
        unanswered(port, write, program_calls.at(0));
}

// Like the block store: the pairs before anything may fall due made at
// once, each access counted, charged and traced in its order; the pair
// at which something may be due goes the ordinary way.
void Machine::copy8(uint16_t srcseg, uint16_t srcoff, uint16_t dstseg, uint16_t dstoff, uint16_t count,
                    bool down) {
    uint16_t step_by = down ? 0xFFFF : 1;
    uint32_t done = 0;
    while (done < count) {
        uint64_t n = std::min<uint64_t>(quiet_accesses() / 2, count - done);
        uint32_t to = physical(dstseg, dstoff);
        if (n > 0 && to >= vga_start && to < vga_end) {
            // the pairs all before the next scan line, as for a block store
            beam.catch_up(clock.ns + 2 * clock.access_ns);
            n = std::min<uint64_t>(n, (beam.next_ns() - 1 - clock.ns) / (2 * clock.access_ns));
        }
        if (n == 0) {
            write8(dstseg, dstoff, read8(srcseg, srcoff));
            srcoff = static_cast<uint16_t>(srcoff + step_by);
            dstoff = static_cast<uint16_t>(dstoff + step_by);
            done++;
            continue;
        }
        if (copy_latched(srcseg, srcoff, dstseg, dstoff, static_cast<uint32_t>(n), down)) {
            srcoff = static_cast<uint16_t>(srcoff + n * step_by);
            dstoff = static_cast<uint16_t>(dstoff + n * step_by);
            done += static_cast<uint32_t>(n);
            continue;
        }
        for (uint64_t k = 0; k < n; k++) {
            uint8_t v = raw_read(physical(srcseg, srcoff));
            clock.ns += clock.access_ns;
            note({Op::Read8, false, -1, srcseg, srcoff, v, 0});
            raw_write(physical(dstseg, dstoff), v);
            clock.ns += clock.access_ns;
            note({Op::Write8, false, -1, dstseg, dstoff, v, 0});
            srcoff = static_cast<uint16_t>(srcoff + step_by);
            dstoff = static_cast<uint16_t>(dstoff + step_by);
        }
        accesses += 2 * n;
        entries_since_access = 0;
        done += static_cast<uint32_t>(n);
    }
}

// n pairs of copy8 between two runs of video memory that the adapter makes
// at once (Vga::copy_latched), traced as the pairs they are; false, with
// nothing done, where it cannot.
bool Machine::copy_latched(uint16_t srcseg, uint16_t srcoff, uint16_t dstseg, uint16_t dstoff, uint32_t n,
                           bool down) {
    // each run within its segment and the adapter's window
    auto fits = [&](uint16_t seg, uint16_t off) {
        if (down ? off < n - 1 : off + n > 0x10000)
            return false;
        uint32_t first = physical(seg, down ? static_cast<uint16_t>(off - (n - 1)) : off);
        return first >= vga_start && first + n <= vga_end;
    };
    if (!fits(srcseg, srcoff) || !fits(dstseg, dstoff))
        return false;
    bool seen = trace.recording || !trace.observers.empty();
    if (seen)
        copy_values_.resize(n);
    if (!vga.copy_latched(physical(srcseg, srcoff) - vga_start, physical(dstseg, dstoff) - vga_start, n, down,
                          seen ? copy_values_.data() : nullptr))
        return false;
    trace.record_copy({Op::Read8, false, -1, srcseg, srcoff, 0, 0, 0, clock.ns + clock.access_ns},
                      {Op::Write8, false, -1, dstseg, dstoff, 0, 0, 0, clock.ns + 2 * clock.access_ns}, n,
                      clock.access_ns, down, seen ? copy_values_.data() : nullptr);
    accesses += 2 * uint64_t{n};
    clock.ns += 2 * uint64_t{n} * clock.access_ns;
    moved();
    entries_since_access = 0;
    return true;
}

void Machine::out8(uint16_t port, uint8_t value) {
    step();
    check_answered(port, true);
    int16_t reg = static_cast<int16_t>(io.selected(port));
    bool vga_port = is_vga_port(port);
    if (vga_port)
        beam.catch_up(clock.ns);
    io.out(port, value, clock.ns);
    if (vga_port)
        beam.registers_written();
    note({Op::Out8, false, reg, 0, port, value, 0});
}

void Machine::out16(uint16_t port, uint16_t value) {
    step();
    check_answered(port, true);
    check_answered(static_cast<uint16_t>(port + 1), true);
    bool vga_port = is_vga_port(port) || is_vga_port(static_cast<uint16_t>(port + 1));
    if (vga_port)
        beam.catch_up(clock.ns);
    io.out(port, static_cast<uint8_t>(value), clock.ns);
    uint16_t high = static_cast<uint16_t>(port + 1);
    int16_t reg = static_cast<int16_t>(io.selected(high));
    io.out(high, static_cast<uint8_t>(value >> 8), clock.ns);
    if (vga_port)
        beam.registers_written();
    note({Op::Out16, false, reg, 0, port, value, 0});
}

uint8_t Machine::in8(uint16_t port, bool program) {
    bool again = polls_again(Op::In8, 0, port, program);
    step();
    // the same port again: answered or warned of, the same register selected
    int16_t reg = polled_.reg;
    if (!again) {
        check_answered(port, false);
        reg = static_cast<int16_t>(io.selected(port));
    }
    uint8_t v = io.in(port, clock.ns);
    Access a{Op::In8, false, reg, 0, port, v, 0};
    note(a);
    a.time = clock.ns;
    if (again && v == polled_.value && polled_.same + 1 >= polled_reads)
        polled(a, program, again, io.steady_until(port, clock.ns));
    else
        polled(a, program, again, 0);
    return v;
}

void Machine::call_vector(uint8_t n, REGS &regs) { call_interrupt_address(vector(n), n, regs); }

// Maps a made-up address back to a program's handler. Entries lie four bytes apart, so 8 past the
// base is handler 2; an offset between entries or past the list gives null.
INTHANDLER Machine::program_handler(FARADDR to) const {
    if (to.seg != int_handler_seg || to.off < int_handler_base || to.off >= int_handler_limit)
        return nullptr;
    uint16_t off = static_cast<uint16_t>(to.off - int_handler_base);
    size_t i = off / 4;
    return off % 4 == 0 && i < int_handlers.size() ? int_handlers[i] : nullptr;
}

std::vector<uint8_t> Machine::program_vectors() const {
    std::vector<uint8_t> found;
    // Goes by the table as it stands now, so a vector the program has put back is no longer found.
    for (int n = 0; n < 256; n++)
        if (program_handler(vector(static_cast<uint8_t>(n))))
            found.push_back(static_cast<uint8_t>(n));
    return found;
}

// A negative n stands for a handler chained to by address, without a number, and changes only the
// message of the fault.
void Machine::call_interrupt_address(FARADDR to, int n, REGS &regs) {
    uint32_t entry = physical(to);
    uint32_t first = physical(service_entry(0));
    uint32_t i = (entry - first) / 4;
    // Compares physical addresses, so another segment and offset for the same place reaches the
    // service too. For an entry below first the subtraction wraps, which the first test catches.
    if (entry >= first && (entry - first) % 4 == 0 && i < 256 && services[i]) {
        // The INT clears IF for its service; the IRET restores it.
        InterruptReturn iret_{*this, interrupts_enabled, in_interrupt};
        interrupts_enabled = false;
        services[i](regs);
        return;
    }
    if (INTHANDLER handler = program_handler(to)) {
        InterruptReturn iret_{*this, interrupts_enabled, in_interrupt};
        interrupts_enabled = false;
        handler();
        return;
    }
    // A bare IRET returns at once and leaves the registers alone.
    if (memory[entry] == iret)
        return;
    char what[120];
    if (n < 0)
        std::snprintf(what, sizeof what, "an interrupt handler chained to %04X:%04X, where the virtual PC has no code",
                      to.seg, to.off);
    else if (to.seg == 0 && to.off == 0)
        std::snprintf(what, sizeof what,
                      "INT %02Xh through a null interrupt vector: the program would jump to 0000:0000", n);
    else
        std::snprintf(what, sizeof what, "INT %02Xh through vector %04X:%04X, where the virtual PC has no code", n,
                      to.seg, to.off);
    throw MachineFault(what);
}

void Machine::unserved(uint8_t intno, REGS &regs) {
    regs.flags |= 0x0001;
    // the mouse driver's functions are numbered by all of AX, the others by AH
    uint16_t function = intno == 0x33 ? regs.ax : static_cast<uint8_t>(regs.ax >> 8);
    // insert reports whether the key is new, so each function is warned of once. The key holds the
    // interrupt number above the function: INT 10h with AH 4Fh gives 0x0010004F. Interrupts marked
    // absent are not entered at all.
    if (absent[intno] || !unserved_warned_.insert(static_cast<uint32_t>(intno) << 16 | function).second)
        return;
    const void *caller = program_calls.at(0);
    char text[200];
    std::snprintf(text, sizeof text,
                  intno == 0x33 ? "INT %02Xh function %04Xh (AX=%04X), called in %s, is not served by the virtual PC: "
                                  "carry set, AX unchanged"
                                : "INT %02Xh function %02Xh (AX=%04X), called in %s, is not served by the virtual PC: "
                                  "carry set, AX unchanged",
                  intno, function, regs.ax, function_name ? function_name(caller).c_str() : "the program");
    if (warn)
        warn(text);
    else
        std::fprintf(stderr, "modex: warning: %s\n", text);
}

void Machine::interrupt(uint8_t intno, REGS &regs, void *buffer) {
    step();
    // what the service reads and writes in place of DS:DX: this call's own,
    // whatever an interrupt delivered before or during it calls
    BufferBack keep{*this, host_buffer};
    host_buffer = buffer;
    note({Op::Int, false, -1, 0, 0, intno, regs.ax});
    // The flags the INT pushed, which the IRET gives back: carry and zero
    // clear unless the service sets them.
    regs.flags = static_cast<uint16_t>(0x0002 | (interrupts_enabled ? 0x0200 : 0));
    if (same(vector(intno), iret_entry)) {
        unserved(intno, regs);
        return;
    }
    call_vector(intno, regs);
}

void Machine::set_interrupt_flag(bool enabled) {
    step();
    note({enabled ? Op::Sti : Op::Cli, false, -1, 0, 0, 0, 0});
    interrupts_enabled = enabled;
    // Interrupts held back while the flag was clear are served here, before the program goes on.
    deliver_due();
}

void Machine::wait(uint64_t ns) {
    polled_.after = ~0ull;  // a loop with a wait in it is no polling loop
    note({Op::Wait, false, -1, 0, 0, 0, 0, ns});
    run_until(clock.ns + ns);
}

void Machine::idle() {
    uint64_t next = scheduler.first_ns();
    // With nothing scheduled no key can arrive, and the caller's loop would go round for ever.
    if (next == UINT64_MAX)
        throw MachineFault("the BIOS waits for a key, and nothing is to come");
    run_until(std::max(next, clock.ns));
}

void Machine::call_far(FARADDR address, const REGS &regs) {
    uint16_t off = static_cast<uint16_t>(address.off - far_handler_base);
    size_t i = off / 4;
    // The 16-bit subtraction wraps for an offset below the base, so the address itself is compared
    // as well.
    if (address.seg == far_handler_seg && address.off >= far_handler_base && off % 4 == 0 && i < far_handlers.size() &&
        far_handlers[i]) {
        far_handlers[i](&regs);
        return;
    }
    char what[120];
    std::snprintf(what, sizeof what, "far call to %04X:%04X, where the virtual PC has no code", address.seg,
                  address.off);
    throw MachineFault(what);
}

} // namespace sim
