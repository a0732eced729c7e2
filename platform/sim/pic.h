// The 8259A interrupt controller of the PC (the first one: IRQ 0-7, vectors
// 08h-0Fh as the BIOS programs it), as far as programs use it: requests
// raised by the devices, the mask register at port 0x21, priority by line
// (IRQ 0 highest), the in-service bits and the end-of-interrupt commands at
// port 0x20, the IRR/ISR reads that OCW3 selects, and the initialisation
// sequence ICW1-ICW4 with its vector base. A request stays in IRR while
// masked and comes in when the mask is cleared; one raised while its line
// is still requested is the same request.
#ifndef SIM_PIC_H
#define SIM_PIC_H

#include "io.h"
#include "platform/ports.h"
#include "scheduler.h"
#include "state_text.h"

#include <stddef.h>
#include <functional>
#include <stdint.h>

namespace sim {

struct Pic {
    uint8_t irr = 0;          // requests
    uint8_t isr = 0;          // in service
    uint8_t imr = 0;          // masked lines
    uint8_t vector_base = 0x08;
    bool read_isr = false;    // OCW3: port 0x20 reads ISR, else IRR
    uint8_t init_step = 0;    // ICW expected next at port 0x21: 0 none, 2, 3, 4
    bool single = true;       // ICW1 bit 1: no ICW3
    bool icw4 = false;        // ICW1 bit 0: ICW4 follows
    Stamp raised[8];          // when each request came, for the order of delivery
    // Told whenever the controller may have a new request for the processor.
    std::function<void()> changed;

    // A device raises its line: the request is kept until acknowledged.
    void raise(int line, Stamp when);
    // The highest-priority line the processor would be interrupted for
    // now (requested, not masked, above every line in service), or -1.
    int pending() const;
    // The processor takes it: request to in-service; returns the vector.
    uint8_t acknowledge(int line);

    void out(uint16_t port, uint8_t value);
    uint8_t in(uint16_t port) const;
};

// The controller as at power-on: no requests, nothing in service or
// masked, vectors from 08h; whom it tells of new requests stays.
void reset(Pic &pic);

// What answers the controller's ports (the board table lists them).
PortHandler port_handler(Pic &pic);

// The controller's section of the state file: the request, in-service
// and mask registers, the vector base, what port 0x20 reads, the
// initialisation step.
void describe(const Pic &pic, StateText &t);

// What the controller calls its ports.
RegisterName pic_register_name(const PortAccess &a);

} // namespace sim

#endif
