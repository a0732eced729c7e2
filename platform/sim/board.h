// The virtual PC's make-up, as one table: each device with the port ranges
// it answers and its interrupt line, and the BIOS's and DOS's services
// that hold state of their own. The machine attaches and connects them in
// the table's order (a port range that another row holds is refused, see
// IoTable::attach), and the snapshot's state file is their sections in the
// same order.
#ifndef SIM_BOARD_H
#define SIM_BOARD_H

#include "io.h"
#include "state_text.h"

#include <vector>

namespace sim {

struct Machine;

struct BoardDevice {
    const char *name;
    std::vector<PortRange> ports;  // none for a service
    int irq;                       // its line at the 8259, -1 for none
    // What answers its ports (nullptr for a service).
    PortHandler (*handler)(Machine &machine);
    // Its connections to the other devices and to the scheduler (or nullptr).
    void (*connect)(Machine &machine, const BoardDevice &row);
    // Its section of the state file.
    void (*describe)(const Machine &machine, StateText &t);
};

const std::vector<BoardDevice> &board();

// Attaches every device of the board to machine's I/O table and connects it.
void assemble(Machine &machine);

// Every section of the state file, in the board's order.
void describe(const Machine &machine, StateText &t);

} // namespace sim

#endif
