// The I/O table: which device answers each port of the ISA port space
// (0x000-0x3FF), and what the device calls the registers there, for the
// trace. A port nobody answers reads 0xFF and ignores writes, as on a PC
// whose bus floats.
#ifndef SIM_IO_H
#define SIM_IO_H

#include <stdint.h>
#include <string>

namespace sim {

struct PortHandler {
    void *device = nullptr;
    // ns: the virtual time of the access, for devices that keep time.
    uint8_t (*in)(void *device, uint16_t port, uint64_t ns) = nullptr;
    void (*out)(void *device, uint16_t port, uint8_t value, uint64_t ns) = nullptr;
    // The indexed register a byte access of the port reaches now, or -1.
    int (*selected)(const void *device, uint16_t port) = nullptr;
};

class IoTable {
  public:
    static constexpr uint16_t ports = 0x400;

    void attach(uint16_t port, const PortHandler &handler) { table_[port] = handler; }

    uint8_t in(uint16_t port, uint64_t ns) const {
        const PortHandler &h = at(port);
        return h.in ? h.in(h.device, port, ns) : 0xFF;
    }
    void out(uint16_t port, uint8_t value, uint64_t ns) const {
        const PortHandler &h = at(port);
        if (h.out)
            h.out(h.device, port, value, ns);
    }
    int selected(uint16_t port) const {
        const PortHandler &h = at(port);
        return h.selected ? h.selected(h.device, port) : -1;
    }

  private:
    static const PortHandler none_;
    const PortHandler &at(uint16_t port) const { return port < ports ? table_[port] : none_; }
    PortHandler table_[ports];
};

// A device's names for the trace: the name of a port, and for an index
// port the names of the registers its index selects (data at port + 1).
struct PortNames {
    uint16_t port;
    const char *name;
    const char *prefix = nullptr;          // index ports: "SEQ", "GC", "CRTC"
    const char *const *registers = nullptr;
    uint8_t register_count = 0;
};

// Every device's names, searched by port: "" for a port without a name.
std::string port_name(uint16_t port);
// "SEQ[02] Map Mask" for index port 0x3C4 and index 2; "" when the port is
// no index port.
std::string register_name(uint16_t index_port, uint8_t index);

} // namespace sim

#endif
