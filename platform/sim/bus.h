// The machine's earlier name, still used by the runner's files: new code
// includes machine.h and says Machine.
#ifndef SIM_BUS_H
#define SIM_BUS_H

#include "machine.h"

namespace sim {
using Bus = Machine;
}

#endif
