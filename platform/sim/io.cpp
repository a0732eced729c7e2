#include "io.h"

#include "pic.h"
#include "timer.h"
#include "vga.h"

#include <cstdio>

namespace sim {

const PortHandler IoTable::none_ = {};

namespace {

struct Device {
    const PortNames *names;
    size_t count;
};
const Device devices[] = {
    {vga_port_names, vga_port_name_count},
    {pic_port_names, pic_port_name_count},
    {timer_port_names, timer_port_name_count},
};

const PortNames *find(uint16_t port) {
    for (const Device &d : devices)
        for (size_t i = 0; i < d.count; i++)
            if (d.names[i].port == port)
                return &d.names[i];
    return nullptr;
}

} // namespace

std::string port_name(uint16_t port) {
    const PortNames *p = find(port);
    return p ? p->name : "";
}

std::string register_name(uint16_t index_port, uint8_t index) {
    const PortNames *p = find(index_port);
    if (!p || !p->prefix)
        return "";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s[%02X] %s", p->prefix, index,
                  index < p->register_count ? p->registers[index] : "?");
    return buf;
}

} // namespace sim
