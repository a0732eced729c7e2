#include "mouse_driver.h"

#include "machine.h"

#include <algorithm>

namespace sim {

namespace {

// Reset's answer in BX: three buttons, as DOSBox's driver reports them.
constexpr uint16_t button_count = 3;

// The conditions of the handler's AX that each button's change makes.
struct ButtonConditions {
    uint16_t button, pressed, released;
};
constexpr ButtonConditions button_conditions[] = {
    {MOUSE_LEFT, 0x02, 0x04},
    {MOUSE_RIGHT, 0x08, 0x10},
    {MOUSE_MIDDLE, 0x20, 0x40},
};
constexpr uint16_t moved = 0x01;

int16_t clamp(int32_t v, int16_t lo, int16_t hi) { return static_cast<int16_t>(std::clamp<int32_t>(v, lo, hi)); }

// Functions 0x07 and 0x08: a minimum above the maximum counts as the
// maximum, and the position moves into the new range.
void set_range(int16_t &min, int16_t &max, int16_t &pos, uint16_t a, uint16_t b) {
    min = static_cast<int16_t>(a);
    max = static_cast<int16_t>(b);
    if (min > max)
        std::swap(min, max);
    pos = clamp(pos, min, max);
}

// The column as the driver reports it in the current video mode.
uint16_t column(const Machine &machine) {
    uint16_t x = static_cast<uint16_t>(machine.mouse.x);
    return machine.memory[bda_video_mode] == 0x13 ? static_cast<uint16_t>(x & 0xFFFE) : x;
}

void service(Machine &machine, REGS &r) {
    MouseDriver &m = machine.mouse;
    uint16_t function = r.ax;
    switch (function) {
    case 0x00: {  // the buttons are as they are
        uint16_t held = m.buttons;
        reset(m);
        m.buttons = held;
        r.ax = 0xFFFF;
        r.bx = button_count;
        break;
    }
    case 0x03:
        r.bx = m.buttons;
        r.cx = column(machine);
        r.dx = static_cast<uint16_t>(m.y);
        break;
    case 0x04:
        m.x = clamp(static_cast<int16_t>(r.cx), m.min_x, m.max_x);
        m.y = clamp(static_cast<int16_t>(r.dx), m.min_y, m.max_y);
        break;
    case 0x07: set_range(m.min_x, m.max_x, m.x, r.cx, r.dx); break;
    case 0x08: set_range(m.min_y, m.max_y, m.y, r.cx, r.dx); break;
    case 0x05:
    case 0x06: {
        r.ax = m.buttons;
        if (r.bx > 2) {  // no such button: nothing counted
            r.bx = 0;
            break;
        }
        uint16_t b = r.bx;
        bool press = function == 0x05;
        uint16_t &count = press ? m.presses[b] : m.releases[b];
        r.bx = count;
        r.cx = press ? m.press_x[b] : m.release_x[b];
        r.dx = press ? m.press_y[b] : m.release_y[b];
        count = 0;
        break;
    }
    case 0x0B:
        r.cx = static_cast<uint16_t>(m.counted_x - m.read_x);
        r.dx = static_cast<uint16_t>(m.counted_y - m.read_y);
        m.read_x = m.counted_x;
        m.read_y = m.counted_y;
        break;
    case 0x0C:
        m.mask = r.cx;
        m.handler = {r.es, r.dx};
        break;
    case 0x0F:
        m.ratio_x = r.cx;
        m.ratio_y = r.dx;
        break;
    default: machine.unserved(0x33, r); break;  // the registers stay as they came, carry set
    }
}

// A ratio of 0 mickeys per 8 pixels moves as 1 does.
int32_t per8(uint16_t ratio) { return std::max<int32_t>(ratio, 1); }

// The whole pixels that mickeys make at ratio; the rest, in eighths of a
// mickey, stays in remainder for the next event.
int32_t pixels(int16_t mickeys, uint16_t ratio, int32_t &remainder) {
    int32_t eighths = remainder + 8 * static_cast<int32_t>(mickeys);
    int32_t p = eighths / per8(ratio);  // towards zero: the fraction keeps the sign of the motion
    remainder = eighths - p * per8(ratio);
    return p;
}

int64_t floor_div(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }
int64_t ceil_div(int64_t a, int64_t b) { return -floor_div(-a, b); }

// The fewest mickeys that make want pixels at ratio from remainder; more
// pixels when one mickey is more than one pixel.
int16_t mickeys_for(int32_t want, uint16_t ratio, int32_t remainder) {
    int64_t eighths = static_cast<int64_t>(want) * per8(ratio) - remainder, m = 0;
    if (want > 0)
        m = ceil_div(eighths, 8);
    else if (want < 0)
        m = floor_div(eighths, 8);
    return static_cast<int16_t>(std::clamp<int64_t>(m, INT16_MIN, INT16_MAX));
}

} // namespace

static void take_event(Machine &machine) {
    int16_t mickeys_x = machine.mouse.event_x, mickeys_y = machine.mouse.event_y;
    uint16_t buttons = machine.mouse.event_buttons;
    MouseDriver &m = machine.mouse;
    m.x = clamp(m.x + pixels(mickeys_x, m.ratio_x, m.remainder_x), m.min_x, m.max_x);
    m.y = clamp(m.y + pixels(mickeys_y, m.ratio_y, m.remainder_y), m.min_y, m.max_y);
    m.counted_x = static_cast<uint16_t>(m.counted_x + mickeys_x);
    m.counted_y = static_cast<uint16_t>(m.counted_y + mickeys_y);

    uint16_t condition = mickeys_x || mickeys_y ? moved : 0;
    for (size_t i = 0; i < 3; i++) {
        const ButtonConditions &c = button_conditions[i];
        bool was = m.buttons & c.button, is = buttons & c.button;
        if (is && !was) {
            condition |= c.pressed;
            m.presses[i]++;
            m.press_x[i] = column(machine);
            m.press_y[i] = static_cast<uint16_t>(m.y);
        }
        if (was && !is) {
            condition |= c.released;
            m.releases[i]++;
            m.release_x[i] = column(machine);
            m.release_y[i] = static_cast<uint16_t>(m.y);
        }
    }
    m.buttons = buttons & (MOUSE_LEFT | MOUSE_RIGHT | MOUSE_MIDDLE);

    uint16_t reported = condition & m.mask;
    if (reported)
        machine.call_far(m.handler, {reported, m.buttons, column(machine), static_cast<uint16_t>(m.y), m.counted_x,
                                 m.counted_y, 0, 0, 0});
}

void reset(MouseDriver &m) {
    m = MouseDriver{};
    m.present = true;
    m.max_x = 639;
    m.max_y = 199;
    m.x = static_cast<int16_t>((m.max_x + 1) / 2);
    m.y = static_cast<int16_t>((m.max_y + 1) / 2);
}

void install_mouse_driver(Machine &machine, MouseDriverKind kind) {
    machine.mouse = MouseDriver{};
    machine.services[mouse_vector] = nullptr;
    machine.set_vector(mouse_vector, iret_entry);
    switch (kind) {
    case MouseDriverKind::Present:
        reset(machine.mouse);
        machine.install_service(0x33, [&machine](REGS &regs) { service(machine, regs); });
        machine.install_service(mouse_vector, [&machine](REGS &) { take_event(machine); });
        break;
    case MouseDriverKind::NullVector:
        machine.services[0x33] = nullptr;
        machine.set_vector(0x33, {0x0000, 0x0000});
        break;
    case MouseDriverKind::IretVector:
        machine.services[0x33] = nullptr;
        machine.set_vector(0x33, iret_entry);
        machine.absent[0x33] = true;  // a PC without the driver, as asked: no warnings
        break;
    }
}

void mouse_event(Machine &machine, int16_t mickeys_x, int16_t mickeys_y, uint16_t buttons) {
    if (!machine.mouse.present)
        return;
    machine.run_interrupt([&] {
        machine.mouse.event_x = mickeys_x;
        machine.mouse.event_y = mickeys_y;
        machine.mouse.event_buttons = buttons;
        REGS regs = {};
        machine.call_vector(mouse_vector, regs);
    });
}

void mouse_move_to(Machine &machine, int16_t x, int16_t y, uint16_t buttons) {
    const MouseDriver &m = machine.mouse;
    int32_t dx = clamp(x, m.min_x, m.max_x) - m.x, dy = clamp(y, m.min_y, m.max_y) - m.y;
    mouse_event(machine, mickeys_for(dx, m.ratio_x, m.remainder_x), mickeys_for(dy, m.ratio_y, m.remainder_y), buttons);
}

void describe(const MouseDriver &m, StateText &t) {
    t.heading("Mouse driver");
    t.line("present", "%s", m.present ? "yes" : "no");
    t.line("position", "%d %d", m.x, m.y);
    t.line("horizontal range", "%d %d", m.min_x, m.max_x);
    t.line("vertical range", "%d %d", m.min_y, m.max_y);
    t.line("mickeys per 8 pixels", "%u %u", m.ratio_x, m.ratio_y);
    t.line("mickeys counted", "%04X %04X", m.counted_x, m.counted_y);
    t.line("buttons", "%02X", m.buttons);
    t.line("event mask", "%02X", m.mask);
    t.line("handler", "%04X:%04X", m.handler.seg, m.handler.off);
}

} // namespace sim
