// The I/O table: which device answers each port of the ISA port space
// (0x000-0x3FF), and what the device calls the registers there, for the
// trace: the machine attaches each device's port ranges as its board
// table lists them (board.h), and a port another device answers already is
// refused. A port nobody answers reads 0xFF and ignores writes, as on a PC
// whose bus floats.
#ifndef SIM_IO_H
#define SIM_IO_H

#include <stdint.h>
#include <stdexcept>
#include <string>

namespace sim {

// A register's name in its parts, as the device that answers the port
// gives it: an indexed register has a block and an index ("SEQ", 2,
// "Map Mask"; "?" for an index the block does not have), a port of its
// own only a name ("Misc Output"); no name at all for a port the device
// leaves unnamed.
struct RegisterName {
    const char *block = nullptr;
    int index = -1;
    const char *name = nullptr;
    bool empty() const { return !name; }
};

// Every printer's form of a name: "SEQ 02 Map Mask", "Misc Output"; ""
// for none.
std::string to_string(const RegisterName &r);

// A port access as the naming sees it: which register the access
// reaches depends on its direction, its width (a 16-bit write to an index
// port writes the register its low byte selects) and the index the
// device had selected (reg, -1 for none).
struct PortAccess {
    uint16_t port;
    bool in;
    bool wide;
    uint16_t value;
    int reg;
};

struct PortHandler {
    void *device = nullptr;
    // ns: the virtual time of the access, for devices that keep time.
    uint8_t (*in)(void *device, uint16_t port, uint64_t ns) = nullptr;
    void (*out)(void *device, uint16_t port, uint8_t value, uint64_t ns) = nullptr;
    // The indexed register a byte access of the port reaches now, or -1.
    int (*selected)(const void *device, uint16_t port) = nullptr;
    // What the device calls the register an access reaches.
    RegisterName (*name)(const PortAccess &a) = nullptr;
    // The first virtual time after ns at which a read of the port may give
    // other than a read at ns gave, if nothing but time passes meanwhile
    // (no access, no event): UINT64_MAX for a port only those change; 0
    // (or no function) for a port whose reads change what it reads or
    // that the device cannot tell of.
    uint64_t (*steady)(const void *device, uint16_t port, uint64_t ns) = nullptr;
};

// Ports first to last, both included.
struct PortRange {
    uint16_t first, last;
};

// What attach() throws for a range that reaches a port another device
// answers, or lies beyond the port space: a fault in the machine's make-up.
struct PortConflict : std::logic_error {
    using std::logic_error::logic_error;
};

class IoTable {
  public:
    static constexpr uint16_t ports = 0x400;

    // Puts handler at the ports of range for the device called device
    // (a name that lives as long as the table). Refuses, changing
    // nothing, a range with a port that another device answers (a
    // PortConflict naming both devices and the port).
    void attach(const char *device, PortRange range, const PortHandler &handler);
    // Takes the ports of range from whatever answered them: they answer no
    // more (a PC made without that device).
    void detach(PortRange range);
    // The device that answers port, or nullptr.
    const char *device(uint16_t port) const { return port < ports ? devices_[port] : nullptr; }

    uint8_t in(uint16_t port, uint64_t ns) const {
        const PortHandler &h = at(port);
        return h.in ? h.in(h.device, port, ns) : 0xFF;
    }
    void out(uint16_t port, uint8_t value, uint64_t ns) const {
        const PortHandler &h = at(port);
        if (h.out)
            h.out(h.device, port, value, ns);
    }
    // Whether a device answers the port.
    bool answers(uint16_t port) const {
        const PortHandler &h = at(port);
        return h.in || h.out;
    }
    uint64_t steady_until(uint16_t port, uint64_t ns) const {
        const PortHandler &h = at(port);
        return h.steady ? h.steady(h.device, port, ns) : 0;
    }
    int selected(uint16_t port) const {
        const PortHandler &h = at(port);
        return h.selected ? h.selected(h.device, port) : -1;
    }
    RegisterName name(const PortAccess &a) const {
        const PortHandler &h = at(a.port);
        return h.name ? h.name(a) : RegisterName{};
    }

  private:
    static const PortHandler none_;
    const PortHandler &at(uint16_t port) const { return port < ports ? table_[port] : none_; }
    PortHandler table_[ports];
    const char *devices_[ports] = {};
};

} // namespace sim

#endif
