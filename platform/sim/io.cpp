/*
 * Builds the printed form of a register name and defines the empty handler used for ports beyond
 * the table.
 */
#include "io.h"

#include <cstdio>

namespace sim {

const PortHandler IoTable::none_ = {};

std::string to_string(const RegisterName &r) {
    if (!r.name)
        return "";
    if (!r.block)
        return r.name;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s %02X %s", r.block, r.index, r.name);
    return buf;
}

} // namespace sim
