/*
 * Serves INT 21h by dispatching on the function number in AH and writing the results back into the
 * caller's register image. The file calls hand their work to the machine's DosFiles and report
 * through answer, while the character, date and version calls leave carry as it was. Keyboard
 * calls go through the machine's own INT 16h, so a program's replacement handler is honoured. One
 * Dos object serves every call of a machine, because an extended key is delivered over two calls
 * and its second half has to be kept between them.
 */
#include "dos.h"

#include "calendar.h"
#include "dos_files.h"
#include "machine.h"

#include <vector>

namespace sim {

namespace {

constexpr uint16_t carry = 0x0001, zero = 0x0040;

uint8_t high(uint16_t v) { return static_cast<uint8_t>(v >> 8); }
uint8_t low(uint16_t v) { return static_cast<uint8_t>(v); }
void set_low(uint16_t &r, uint8_t v) { r = static_cast<uint16_t>((r & 0xFF00) | v); }

// The result of a call: AX (and carry clear), or carry and the error code.
void answer(REGS &r, uint16_t error, uint16_t ax) {
    if (error) {
        r.ax = error;
        r.flags |= carry;
    } else {
        r.ax = ax;
        r.flags &= static_cast<uint16_t>(~carry);
    }
}

class Dos {
  public:
    explicit Dos(Machine &m) : m_(m) {}

    void service(REGS &r) {
        switch (high(r.ax)) {
        case 0x01: key(r, true); break;
        case 0x02:
            put(low(r.dx));
            set_low(r.ax, low(r.dx));
            break;
        case 0x06:
            // DL = FFh turns the call into input, so the character FFh itself cannot be written
            // through this function.
            if (low(r.dx) == 0xFF) {
                direct_input(r);
            } else {
                put(low(r.dx));
                set_low(r.ax, low(r.dx));
            }
            break;
        case 0x07:
        case 0x08: key(r, false); break;
        // A scan code still owed counts as waiting input, and INT 16h is then not asked at all.
        case 0x0B: set_low(r.ax, pending_ || key_ready() ? 0xFF : 0x00); break;
        case 0x2A: {
            CivilTime t = civil_time(m_);
            r.cx = static_cast<uint16_t>(t.year);
            // Month in DH, day in DL: 25 December gives 0C19h.
            r.dx = static_cast<uint16_t>(t.month << 8 | t.day);
            set_low(r.ax, static_cast<uint8_t>(t.weekday));
            break;
        }
        case 0x2C: {
            CivilTime t = dos_time(m_);
            // Hour in CH, minute in CL: 13:45 gives 0D2Dh.
            r.cx = static_cast<uint16_t>(t.hour << 8 | t.minute);
            r.dx = static_cast<uint16_t>(t.second << 8 | t.hundredths);
            break;
        }
        case 0x2B:
            set_low(r.ax, set_dos_date(m_, r.cx, high(r.dx), low(r.dx)) ? 0x00 : 0xFF);
            break;
        case 0x30:
            // BH is the OEM number (FFh, Microsoft's) with AL = 00h and the
            // version flags with AL = 01h: bit 3 DOS in ROM, bit 4 in the
            // HMA, neither here; BL:CX the user serial number, 0
            // (interrupt list, INT 21h AH=30h)
            r.bx = low(r.ax) == 0x01 ? 0x0000 : 0xFF00;
            // AX is overwritten only after BX has been chosen from the AL passed in. The major
            // version is in AL and the minor in AH, hence 0005h.
            r.ax = 0x0005;  // 5.0
            r.cx = 0x0000;
            break;
        case 0x35: {
            FARADDR v = m_.vector(low(r.ax));
            r.es = v.seg;
            r.bx = v.off;
            break;
        }
        case 0x3C: {
            uint16_t h = 0;
            std::string name = text(r);
            uint16_t e = m_.files.create(name.c_str(), r.cx, h);
            answer(r, e, h);
            break;
        }
        case 0x3D: {
            uint16_t h = 0;
            std::string name = text(r);
            uint16_t e = m_.files.open(name.c_str(), low(r.ax), h);
            answer(r, e, h);
            break;
        }
        // Passing r.ax back leaves AX unchanged on success.
        case 0x3E: answer(r, m_.files.close(r.bx), r.ax); break;
        case 0x3F: {
            uint16_t done = 0;
            // With a host buffer set, the data goes straight to it and DS:DX is not used.
            if (m_.host_buffer) {
                uint16_t e = m_.files.read(r.bx, m_.host_buffer, r.cx, done);
                answer(r, e, done);
                break;
            }
            std::vector<uint8_t> data(r.cx);
            uint16_t e = m_.files.read(r.bx, data.data(), r.cx, done);
            // Only the bytes read are stored, and none on an error. The offset is cut to 16 bits,
            // so a buffer at DX = FFFFh continues at offset 0 of the same segment.
            for (uint16_t i = 0; !e && i < done; i++)
                store(r.ds, static_cast<uint16_t>(r.dx + i), data[i]);
            answer(r, e, done);
            break;
        }
        case 0x40: {
            uint16_t done = 0;
            if (m_.host_buffer) {
                uint16_t e = m_.files.write(r.bx, m_.host_buffer, r.cx, done);
                answer(r, e, done);
                break;
            }
            // CX = 0 is passed on as well: for a file on disk, DosFiles::write then sets the
            // file's length to its current position.
            std::vector<uint8_t> data(r.cx);
            for (uint16_t i = 0; i < r.cx; i++)
                data[i] = fetch(r.ds, static_cast<uint16_t>(r.dx + i));
            uint16_t e = m_.files.write(r.bx, data.data(), r.cx, done);
            answer(r, e, done);
            break;
        }
        case 0x41: {
            std::string name = text(r);
            answer(r, m_.files.remove(name.c_str()), r.ax);
            break;
        }
        case 0x42: {
            uint32_t at = 0;
            // CX is the high half: CX:DX = FFFF:FFFE becomes -2.
            int32_t offset = static_cast<int32_t>(static_cast<uint32_t>(r.cx) << 16 | r.dx);
            uint16_t e = m_.files.seek(r.bx, offset, low(r.ax), at);
            answer(r, e, static_cast<uint16_t>(at));
            // The position's high half goes to DX only on success; a failed seek leaves DX as the
            // program set it.
            if (!e)
                r.dx = static_cast<uint16_t>(at >> 16);
            break;
        }
        // Files are closed before the throw, which leaves service at once and carries AL out as
        // the exit status.
        case 0x4C: m_.files.close_all(); throw ProgramExit{low(r.ax)};
        default: m_.unserved(0x21, r); break;
        }
    }

  private:
    // A byte of DS:DX's buffer. DOS copies with the processor's moves, so
    // in video memory (A000:0000-BFFF:FFFF) each byte goes through the
    // adapter's read or write path, traced as the program's access; in RAM
    // it is stored as it is.
    static bool in_video(uint32_t a) { return a >= 0xA0000 && a < 0xC0000; }
    void store(uint16_t seg, uint16_t off, uint8_t v) {
        uint32_t a = physical(seg, off);
        if (in_video(a))
            m_.write8(seg, off, v);
        else
            m_.poke_physical(a, v);
    }
    uint8_t fetch(uint16_t seg, uint16_t off) {
        uint32_t a = physical(seg, off);
        return in_video(a) ? m_.read8(seg, off) : m_.memory[a];
    }

    // The name at DS:DX (or the program's own), up to its NUL.
    std::string text(const REGS &r) {
        // The host buffer must hold a NUL-terminated string here.
        if (m_.host_buffer)
            return static_cast<const char *>(m_.host_buffer);
        std::string s;
        // Reading stops after 128 bytes if no NUL turns up.
        for (uint16_t i = 0; i < 128; i++) {
            uint8_t c = m_.memory[physical(r.ds, static_cast<uint16_t>(r.dx + i))];
            if (!c)
                break;
            s += static_cast<char>(c);
        }
        return s;
    }

    void put(uint8_t c) {
        char ch = static_cast<char>(c);
        if (m_.output)
            m_.output(&ch, 1);
    }

    // INT 16h as the machine has it: served, or unserved with its warning.
    void keyboard(REGS &k) {
        // Bit 1 reads as set on the processor and 0200h is the interrupt flag. Zero and carry
        // start clear, so key_ready sees what the INT 16h call made of them.
        k.flags = static_cast<uint16_t>(0x0002 | (m_.interrupts_enabled ? 0x0200 : 0));
        FARADDR v = m_.vector(0x16);
        // A vector still pointing at iret_entry has no handler behind it.
        if (v.seg == iret_entry.seg && v.off == iret_entry.off)
            m_.unserved(0x16, k);
        else
            m_.call_vector(0x16, k);
    }

    // INT 16h function 01h sets the zero flag when no key waits and leaves a waiting key in the
    // buffer; carry is taken as no key too.
    bool key_ready() {
        REGS k = {};
        k.ax = 0x0100;
        keyboard(k);
        return !(k.flags & zero) && !(k.flags & carry);
    }

    // A character: an extended key's 0 first, its scan code at the next call.
    uint8_t next_char() {
        if (pending_) {
            uint8_t c = scan_;
            pending_ = false;
            return c;
        }
        REGS k = {};
        k.ax = 0x0000;
        keyboard(k);
        uint8_t c = low(k.ax);
        // AX = 48E0h returns 0 now and 48h at the next call.
        if (c == 0 || c == 0xE0) {
            scan_ = high(k.ax);
            pending_ = true;
            c = 0;
        }
        return c;
    }

    void key(REGS &r, bool echo) {
        uint8_t c = next_char();
        set_low(r.ax, c);
        // The 0 that announces an extended key is not echoed.
        if (echo && c)
            put(c);
    }

    void direct_input(REGS &r) {
        // Readiness is tested first so that next_char asks for a key only when one is there; the
        // zero flag tells the program which case it got.
        if (!pending_ && !key_ready()) {
            r.flags |= zero;
            set_low(r.ax, 0);
            return;
        }
        r.flags &= static_cast<uint16_t>(~zero);
        set_low(r.ax, next_char());
    }

    Machine &m_;
    bool pending_ = false;
    uint8_t scan_ = 0;
};

} // namespace

void install_dos(Machine &machine) {
    // The handler's copy of the shared pointer keeps the Dos object alive after this function
    // returns. The object holds the machine by reference, so the machine must outlive it.
    auto dos = std::make_shared<Dos>(machine);
    machine.install_service(0x21, [dos](REGS &regs) { dos->service(regs); });
}

} // namespace sim
