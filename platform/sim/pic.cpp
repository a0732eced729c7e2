/*
 * Keeps the interrupt lines as bit masks and works out from them, on demand, which line may
 * interrupt the processor. A device calls raise(), the processor asks pending() and then
 * acknowledge(), and the program's end-of-interrupt command in out() releases the line. Raising a
 * line and writing a port both end by calling changed, since either can make a request
 * deliverable.
 */
#include "pic.h"

namespace sim {

namespace {

// The line of the highest-priority bit of a set of lines, or 8.
int highest(uint8_t lines) { return lines ? __builtin_ctz(lines) : 8; }

} // namespace

void Pic::raise(int line, Stamp when) {
    uint8_t bit = static_cast<uint8_t>(1u << line);
    // A repeated request keeps the stamp of the first, as the two are delivered as one.
    if (!(irr & bit))
        raised[line] = when;
    irr |= bit;
    if (changed)
        changed();
}

int Pic::pending() const {
    int line = highest(static_cast<uint8_t>(irr & ~imr));
    return line < highest(isr) ? line : -1;
}

uint8_t Pic::acknowledge(int line) {
    uint8_t bit = static_cast<uint8_t>(1u << line);
    irr &= static_cast<uint8_t>(~bit);
    isr |= bit;
    return static_cast<uint8_t>(vector_base + line);
}

void Pic::out(uint16_t port, uint8_t value) {
    if (port == PIC_COMMAND) {
        if (value & PIC_ICW1) {  // start of the initialisation
            single = value & PIC_ICW1_SINGLE;
            icw4 = value & PIC_ICW1_ICW4;
            // Starting the initialisation also unmasks every line and forgets pending requests.
            imr = isr = irr = 0;
            read_isr = false;
            init_step = 2;
        } else if (value & PIC_OCW3) {
            if (value & PIC_OCW3_READ)
                read_isr = value & PIC_OCW3_READ_ISR;
        } else {  // OCW2
            switch (value & PIC_OCW2_COMMAND) {
            case PIC_EOI:  // the highest line in service
                // Subtracting 1 and masking clears the lowest set bit, which is the highest
                // priority: 0x12 & 0x11 leaves 0x10.
                if (isr)
                    isr &= static_cast<uint8_t>(isr - 1);
                break;
            case PIC_SPECIFIC_EOI: isr &= static_cast<uint8_t>(~(1u << (value & PIC_OCW2_LINE))); break;
            default: break;  // rotation and priority commands: not modelled
            }
        }
    } else if (init_step == 2) {
        // The low three bits are dropped because acknowledge() adds the line number there.
        vector_base = value & 0xF8;
        // The steps that ICW1 declared unnecessary are skipped; at 0 the port goes back to being
        // the mask register.
        init_step = !single ? 3 : icw4 ? 4 : 0;
    } else if (init_step == 3) {
        init_step = icw4 ? 4 : 0;
    } else if (init_step == 4) {
        init_step = 0;
    } else {
        imr = value;  // OCW1
    }
    if (changed)
        changed();
}

uint8_t Pic::in(uint16_t port) const {
    if (port == PIC_COMMAND)
        return read_isr ? isr : irr;
    return imr;
}

RegisterName pic_register_name(const PortAccess &a) {
    RegisterName r;
    r.name = a.port == PIC_COMMAND ? "PIC command" : a.port == PIC_DATA ? "PIC mask" : nullptr;
    return r;
}

void reset(Pic &pic) {
    // Moved out first, because the assignment below replaces the whole object, callback included.
    std::function<void()> changed = std::move(pic.changed);
    pic = Pic{};
    pic.changed = std::move(changed);
}

PortHandler port_handler(Pic &pic) {
    PortHandler h;
    h.device = &pic;
    h.in = [](void *d, uint16_t port, uint64_t) { return static_cast<Pic *>(d)->in(port); };
    h.out = [](void *d, uint16_t port, uint8_t value, uint64_t) { static_cast<Pic *>(d)->out(port, value); };
    h.name = pic_register_name;
    return h;
}

void describe(const Pic &pic, StateText &t) {
    t.heading("8259A interrupt controller");
    t.line("PIC requests (IRR)", "%02X", pic.irr);
    t.line("PIC in service (ISR)", "%02X", pic.isr);
    t.line("PIC mask (IMR)", "%02X", pic.imr);
    t.line("PIC vector base", "%02X", pic.vector_base);
    t.line("PIC port 20h reads", "%s", pic.read_isr ? "ISR" : "IRR");
    if (pic.init_step)
        t.line("PIC initialisation", "ICW%u expected", pic.init_step);
    else
        t.line("PIC initialisation", "%s", "done");
}

} // namespace sim
