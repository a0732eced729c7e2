/*
 * Passes key bytes from a queue to the program through a one-byte output buffer. key() queues them
 * and send() moves one into the buffer and raises the interrupt; reading that byte through in()
 * schedules the next send().
 */
#include "keyboard.h"

#include <cstdio>
#include <string>

namespace sim {

void Keyboard::key(uint16_t code, bool down, Stamp when) {
    // Releasing grey key E048h queues E0h, then C8h.
    if (code & KEY_EXTENDED)
        pending.push_back(SCAN_EXTENDED);
    pending.push_back(static_cast<uint8_t>((code & SCAN_CODE) | (down ? 0 : SCAN_BREAK)));
    send(when);
}

void Keyboard::send(Stamp when) {
    // While a scheduled byte is on its way, a new key only joins the queue, so it cannot arrive
    // early or out of order.
    if (full || sending || pending.empty())
        return;
    output = pending.front();
    pending.pop_front();
    full = true;
    bytes_sent++;
    if (pic)
        pic->raise(irq, when);
}

void Keyboard::out(uint16_t, uint8_t) {}

void Keyboard::send_later(uint64_t ns) {
    // With nothing queued no event is made, and the next key() sends at once.
    if (sending || pending.empty() || !scheduler)
        return;
    sending = true;
    scheduler->at_time(ns + keyboard_byte_ns, EventKind::Happening, [this] {
        // Must be cleared first, or send() would return without sending. The event holds this
        // object's address, so the keyboard must stay in place until it runs.
        sending = false;
        send(scheduler->running);
    });
    if (changed)
        changed();
}

uint8_t Keyboard::in(uint16_t port, uint64_t ns) {
    if (port == KBC_STATUS)
        return static_cast<uint8_t>(KBC_SYSTEM_FLAG | KBC_NOT_INHIBITED | (full ? KBC_OUTPUT_FULL : 0));
    // Only the first read of a byte schedules another; repeated reads return the same one.
    if (full) {
        full = false;
        send_later(ns);
    }
    return output;
}

RegisterName keyboard_register_name(const PortAccess &a) {
    RegisterName r;
    r.name = a.port == KBC_DATA ? "keyboard data" : a.port == KBC_STATUS ? "keyboard status" : nullptr;
    return r;
}

PortHandler port_handler(Keyboard &keyboard) {
    PortHandler h;
    h.device = &keyboard;
    h.in = [](void *d, uint16_t port, uint64_t ns) { return static_cast<Keyboard *>(d)->in(port, ns); };
    h.out = [](void *d, uint16_t port, uint8_t value, uint64_t) { static_cast<Keyboard *>(d)->out(port, value); };
    h.name = keyboard_register_name;
    // the status changes only when a byte comes in or the data port is read
    h.steady = [](const void *, uint16_t port, uint64_t) { return port == KBC_STATUS ? UINT64_MAX : uint64_t{0}; };
    return h;
}

void describe(const Keyboard &k, StateText &t) {
    t.heading("8042 keyboard controller");
    t.line("KBC output buffer", "%02X (%s)", k.output, k.full ? "full" : "read");
    std::string waiting;
    for (uint8_t b : k.pending) {
        // Room for a space, two digits and the terminator.
        char hex[4];
        std::snprintf(hex, sizeof hex, "%s%02X", waiting.empty() ? "" : " ", b);
        waiting += hex;
    }
    t.line("KBC keyboard bytes waiting", "%s", waiting.empty() ? "none" : waiting.c_str());
    t.line("KBC bytes sent", "%llu", static_cast<unsigned long long>(k.bytes_sent));
}

} // namespace sim
