/*
 * Keeps two parallel tables indexed by port, one of handlers and one of device names, where a
 * non-null name marks the port as taken.
 */
#include "io.h"

#include <cstdio>

namespace sim {

const PortHandler IoTable::none_ = {};

void IoTable::attach(const char *device, PortRange range, const PortHandler &handler) {
    char why[160];
    if (range.first > range.last || range.last >= ports) {
        std::snprintf(why, sizeof why, "%s: ports %03Xh-%03Xh lie outside the port space", device, range.first,
                      range.last);
        throw PortConflict(why);
    }
    // The whole range is checked before anything is stored, so a clash at its last port leaves the
    // earlier ones untouched.
    for (uint32_t p = range.first; p <= range.last; p++)
        if (devices_[p]) {
            std::snprintf(why, sizeof why, "%s: ports %03Xh-%03Xh reach port %03Xh, which the %s answers", device,
                          range.first, range.last, p, devices_[p]);
            throw PortConflict(why);
        }
    for (uint32_t p = range.first; p <= range.last; p++) {
        table_[p] = handler;
        devices_[p] = device;
    }
}

void IoTable::detach(PortRange range) {
    // Unlike attach(), this clips a range reaching past the port space instead of throwing.
    for (uint32_t p = range.first; p <= range.last && p < ports; p++) {
        table_[p] = PortHandler{};
        devices_[p] = nullptr;
    }
}

std::string to_string(const RegisterName &r) {
    if (!r.name)
        return "";
    if (!r.block)
        return r.name;
    char buf[64];
    // A name longer than 63 characters is cut to fit.
    std::snprintf(buf, sizeof buf, "%s %02X %s", r.block, r.index, r.name);
    return buf;
}

} // namespace sim
