// The trace's text: its numbers without printf, and its compact lines
// expanded.
#include "inspect/trace_text.h"

#include <vector>

namespace inspect {

// Digits are gathered lowest first and copied out in reverse; the do loop gives zero one digit.
// buf holds the 16 digits of a 64-bit value, so digits must not exceed 16.
void put_hex(std::string &out, uint64_t v, int digits) {
    char buf[16];
    int n = 0;
    do {
        buf[n++] = "0123456789ABCDEF"[v & 15];
        v >>= 4;
    } while (v || n < digits);
    while (n > 0)
        out += buf[--n];
}

// Works as put_hex does, with room for the 20 digits of the largest 64-bit value.
void put_decimal(std::string &out, uint64_t v, int digits) {
    char buf[24];
    int n = 0;
    do {
        buf[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v || n < digits);
    while (n > 0)
        out += buf[--n];
}

void put_us(std::string &out, uint64_t ns) {
    put_decimal(out, ns / 1000);
    // 1500 gives "1.500" and 1005 gives "1.005", the fraction padded to three digits; 2000 gives
    // plain "2".
    if (ns % 1000) {
        out += '.';
        put_decimal(out, ns % 1000, 3);
    }
}

// The checks and conversions are done before out is touched, which keeps it unchanged on false.
bool expand_trace_line(const std::string &line, std::string &out) {
    // the columns: TIME OP WHERE VALUE REGISTER FUNCTION CALLS [KIND N STEP]
    std::vector<std::string> f;
    size_t start = 0;
    std::string body = !line.empty() && line.back() == '\n' ? line.substr(0, line.size() - 1) : line;
    for (;;) {
        size_t tab = body.find('\t', start);
        f.push_back(body.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            break;
        start = tab + 1;
    }
    if (f.size() == 7) {
        out += body;
        out += '\n';
        return true;
    }
    if (f.size() != 9 || (f[7].rfind("run ", 0) != 0 && f[7].rfind("repeat ", 0) != 0))
        return false;
    // The second letter tells "run" from "repeat".
    bool run = f[7][1] == 'u';
    auto number = [](const std::string &text, uint64_t &ns, bool micro) {
        // microseconds with up to three decimals, or a plain count
        size_t dot = text.find('.');
        std::string whole = text.substr(0, dot);
        // At most 15 digits, so that the product with 1000 stays within 64 bits.
        if (whole.empty() || whole.size() > 15 || whole.find_first_not_of("0123456789") != std::string::npos)
            return false;
        ns = std::stoull(whole) * (micro ? 1000 : 1);
        if (dot != std::string::npos) {
            std::string frac = text.substr(dot + 1);
            if (!micro || frac.size() != 3 || frac.find_first_not_of("0123456789") != std::string::npos)
                return false;
            ns += std::stoull(frac);
        }
        return true;
    };
    uint64_t time, n, step;
    if (!number(f[0], time, true) || !number(f[7].substr(run ? 4 : 7), n, false) || !number(f[8], step, true))
        return false;
    size_t colon = f[2].find(':');
    bool word = f[1] == "read16" || f[1] == "write16";
    // a run's place is SSSS:OOOO
    if (run && (colon != 4 || f[2].size() != 9 || f[2].find_first_not_of("0123456789ABCDEF:") != std::string::npos))
        return false;
    uint16_t addr = run ? static_cast<uint16_t>(std::stoul(f[2].substr(5), nullptr, 16)) : 0;
    // An N of 0 adds no line and still counts as success.
    for (uint64_t k = 0; k < n; k++) {
        std::string t;
        // With time 12.500, N 3 and step 0.500 the lines carry 12.500, 13 and 13.500.
        put_us(t, time + k * step);
        out += t;
        out += '\t';
        out += f[1];
        out += '\t';
        if (run) {
            out += f[2].substr(0, colon + 1);
            // The offset wraps within its segment: bytes from A000:FFFF go on at A000:0000. Words
            // advance by 2.
            put_hex(out, static_cast<uint16_t>(addr + k * (word ? 2 : 1)), 4);
        } else {
            out += f[2];
        }
        for (int c = 3; c < 7; c++) {
            out += '\t';
            out += f[c];
        }
        out += '\n';
    }
    return true;
}

} // namespace inspect
