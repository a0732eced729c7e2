// The machine's former name, for code written before the machine had its
// devices apart: include machine.h.
#ifndef SIM_BUS_H
#define SIM_BUS_H

#include "machine.h"

namespace sim {
using Bus = Machine;
}

#endif
