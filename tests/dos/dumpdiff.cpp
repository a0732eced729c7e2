// dos-dump-diff: compares two dumps of a DOS test program, section by
// section (see dump.h for the format), and says where they differ.
//
//   dos-dump-diff PC_DUMP DOS_DUMP [--machine NAME] [--allow SECTION[@BYTE]]...
//
// --machine names the PC that made DOS_DUMP in the report (default DOSBox).
// Exit status 0 when every section is byte-identical, or differs only where
// an --allow names it (a documented difference that nothing relies on,
// reported but not counted): anywhere in the section, or in the one byte
// at offset BYTE of it; 1 otherwise; 2 on a malformed dump.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Reads two dumps into ordered lists of named sections and walks the lists in step, so sections
// are paired by position and the names must then agree. Pairs with equal bytes are merely counted;
// a differing pair is checked against the allowances from the command line and then printed in
// detail, as text lines or as hex, with each offset translated into what it means in that kind of
// section. The bytes held here are the joined chunk contents without their length words, so every
// offset counts from the start of the section's data.
struct Section {
    std::string name;
    std::string bytes;
};

// Returns false with a message in error at the first malformed spot; sections completed before it
// stay in out. An empty file parses as a dump with no sections.
bool parse(const std::string &path, std::vector<Section> &out, std::string &error) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        error = path + ": cannot read";
        return false;
    }
    std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] != '@') {
            error = path + ": byte " + std::to_string(i) + " is not the start of a section";
            return false;
        }
        size_t nl = s.find('\n', i);
        if (nl == std::string::npos) {
            error = path + ": section header at byte " + std::to_string(i) + " is cut off";
            return false;
        }
        Section sec{s.substr(i + 1, nl - i - 1), {}};
        i = nl + 1;
        for (;;) {
            // The length word itself must fit; a dump that stops before the closing zero length is
            // reported as cut off instead of accepted as complete.
            if (i + 2 > s.size()) {
                error = path + ": section '" + sec.name + "' is cut off after " +
                        std::to_string(sec.bytes.size()) + " bytes";
                return false;
            }
            // Low byte first: 00 04 gives 0x0400 = 1024. The casts to uint8_t come before widening
            // because a signed char of 0x80 or more would otherwise spread its sign into the upper
            // bits.
            size_t n = static_cast<uint8_t>(s[i]) | static_cast<size_t>(static_cast<uint8_t>(s[i + 1])) << 8;
            i += 2;
            if (n == 0)
                break;
            if (i + n > s.size()) {
                error = path + ": section '" + sec.name + "' is cut off after " +
                        std::to_string(sec.bytes.size()) + " bytes";
                return false;
            }
            sec.bytes.append(s, i, n);
            i += n;
        }
        out.push_back(std::move(sec));
    }
    return true;
}

// Tabs and carriage returns do not count as text, while an empty section does, so an empty section
// against a text one is still reported by lines.
bool is_text(const std::string &b) {
    return std::all_of(b.begin(), b.end(), [](char c) { return c == '\n' || (c >= 0x20 && c < 0x7F); });
}

// A final newline adds no empty last line, but empty lines in between are kept. Without a final
// newline, nl is set to the end and i passes it, which ends the loop.
std::vector<std::string> lines(const std::string &b) {
    std::vector<std::string> v;
    size_t i = 0;
    while (i < b.size()) {
        size_t nl = b.find('\n', i);
        if (nl == std::string::npos)
            nl = b.size();
        v.push_back(b.substr(i, nl - i));
        i = nl + 1;
    }
    return v;
}

// Bytes from to to - 1, clipped at the end of b; a range wholly past the end gives an empty
// string. The buffer holds two digits, a space and the terminator.
std::string hexrun(const std::string &b, size_t from, size_t to) {
    std::string s;
    char buf[4];
    for (size_t i = from; i < to && i < b.size(); i++) {
        std::snprintf(buf, sizeof buf, "%02X ", static_cast<uint8_t>(b[i]));
        s += buf;
    }
    return s;
}

// What a byte offset means in a section: a pixel of page 0 for a plane.
std::string where(const std::string &name, size_t off) {
    std::string s = "byte " + std::to_string(off);
    // Four planes share each row of 320 pixels, 80 bytes a row in each. Offset 81 of plane2 is
    // therefore pixel 4 * 1 + 2 = 6 in row 1. The page ends at 80 * 240 = 19200.
    if (name.size() == 6 && name.compare(0, 5, "plane") == 0) {
        int p = name[5] - '0';
        char buf[96];
        if (off < 19200)
            std::snprintf(buf, sizeof buf, " (offset %04zX: pixel %zu,%zu)", off, 4 * (off % 80) + p, off / 80);
        else
            std::snprintf(buf, sizeof buf, " (offset %04zX, off the page)", off);
        s += buf;
    } else if (size_t f = name.find("font "); f != std::string::npos) {
        // glyph tables: named after their first code, in hex
        unsigned long first = std::strtoul(name.c_str() + f + 5, nullptr, 16);
        // Eight bytes make a glyph: with a first code of 40 hex, offset 19 is glyph 42, row 3.
        char buf[48];
        std::snprintf(buf, sizeof buf, " (glyph %02lX, row %zu)", first + off / 8, off % 8);
        s += buf;
    } else if (name.size() >= 3 && name.compare(name.size() - 3, 3, "dac") == 0) {
        // Three bytes make an entry, so offset 5 is entry 1, blue.
        s += " (entry " + std::to_string(off / 3) + ", " + "rgb"[off % 3] + ")";
    }
    return s;
}

// The PC that made the second dump, as the report calls it.
const char *machine = "DOSBox";

void report(const Section &pc, const Section &dos) {
    const std::string &a = pc.bytes, &b = dos.bytes;
    if (is_text(a) && is_text(b)) {
        // lines of one dump that the other lacks, in order
        std::vector<std::string> la = lines(a), lb = lines(b);
        std::printf("  section '%s': virtual PC %zu lines, %s %zu lines\n", pc.name.c_str(), la.size(), machine,
                    lb.size());
        // Multisets keep repeated lines apart: a line that occurs three times here and twice there
        // shows up once as a difference.
        std::multiset<std::string> sa(la.begin(), la.end()), sb(lb.begin(), lb.end());
        // The set is taken by value because each match uses up one occurrence; sa and sb must stay
        // whole for the second call.
        auto only = [](const char *who, const std::vector<std::string> &mine, std::multiset<std::string> other) {
            int shown = 0, total = 0;
            for (const std::string &l : mine) {
                auto it = other.find(l);
                if (it != other.end()) {
                    other.erase(it);
                    continue;
                }
                if (shown++ < 8)
                    std::printf("    only on %s: '%s'\n", who, l.c_str());
                total++;
            }
            if (total > shown)
                std::printf("    ... %d lines only on %s in all\n", total, who);
        };
        only("the virtual PC", la, sb);
        only(machine, lb, sa);
        return;
    }
    // Only offsets present in both sections are compared here; a difference in length shows in the
    // two sizes printed.
    size_t differing = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); i++)
        differing += a[i] != b[i];
    std::printf("  section '%s': virtual PC %zu bytes, %s %zu bytes, %zu differ in the common part\n",
                pc.name.c_str(), a.size(), machine, b.size(), differing);
    int shown = 0;
    // Runs up to the longer length, so bytes that only one side has are listed too, each on its
    // own line, within the limit of eight.
    for (size_t i = 0; i < std::max(a.size(), b.size()) && shown < 8; i++) {
        if (i < a.size() && i < b.size() && a[i] == b[i])
            continue;
        // Four bytes of context before the difference and four after it, with fewer at the start
        // of the section.
        size_t from = i >= 4 ? i - 4 : 0;
        std::printf("    %s: virtual PC %s| %s %s\n", where(pc.name, i).c_str(), hexrun(a, from, i + 5).c_str(),
                    machine, hexrun(b, from, i + 5).c_str());
        shown++;
        // skip the rest of a run of differences
        while (i + 1 < std::min(a.size(), b.size()) && a[i + 1] != b[i + 1])
            i++;
    }
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: dos-dump-diff PC_DUMP DOS_DUMP [--machine NAME] [--allow SECTION[@BYTE]]...\n");
        return 2;
    }
    // section -> the bytes allowed to differ; an empty set allows all
    std::map<std::string, std::set<size_t>> allowed;
    for (int i = 3; i < argc; i++) {
        if (std::strcmp(argv[i], "--machine") == 0 && i + 1 < argc) {
            // Keeps a pointer into argv, which stays valid until the program ends.
            machine = argv[++i];
            continue;
        }
        if (std::strcmp(argv[i], "--allow") != 0 || i + 1 == argc) {
            std::fprintf(stderr, "dos-dump-diff: unexpected argument '%s'\n", argv[i]);
            return 2;
        }
        std::string arg = argv[++i];
        // Splits at the last '@', so a section name may itself contain one if a byte offset
        // follows.
        size_t at = arg.rfind('@');
        if (at == std::string::npos)
            allowed[arg];
        else
            allowed[arg.substr(0, at)].insert(std::stoul(arg.substr(at + 1)));
    }
    auto tolerated = [&](const Section &a, const Section &b) {
        auto it = allowed.find(a.name);
        if (it == allowed.end())
            return false;
        if (it->second.empty())
            return true;
        // Single-byte allowances cover changed values only; a section whose length differs fails
        // even if the listed bytes are the only others that changed.
        if (a.bytes.size() != b.bytes.size())
            return false;
        for (size_t k = 0; k < a.bytes.size(); k++)
            if (a.bytes[k] != b.bytes[k] && !it->second.count(k))
                return false;
        return true;
    };
    std::vector<Section> pc, dos;
    std::string error;
    if (!parse(argv[1], pc, error) || !parse(argv[2], dos, error)) {
        std::printf("dos-dump-diff: %s\n", error.c_str());
        return 2;
    }

    size_t same = 0, failed = 0, known = 0;
    for (size_t i = 0; i < std::max(pc.size(), dos.size()); i++) {
        // After a missing or differently named section the remaining pairs would no longer
        // correspond, so the walk stops here and counts one failure.
        if (i >= pc.size() || i >= dos.size() || pc[i].name != dos[i].name) {
            std::printf("FAIL section %zu: virtual PC '%s', %s '%s'\n", i + 1,
                        i < pc.size() ? pc[i].name.c_str() : "(none)", machine,
                        i < dos.size() ? dos[i].name.c_str() : "(none)");
            failed++;
            break;
        }
        if (pc[i].bytes == dos[i].bytes) {
            same++;
            continue;
        }
        bool ok = tolerated(pc[i], dos[i]);
        std::printf("%s '%s'\n", ok ? "known difference in" : "FAIL", pc[i].name.c_str());
        report(pc[i], dos[i]);
        (ok ? known : failed)++;
    }
    // Points out allowances that have become needless. These notes leave the exit status alone.
    for (const auto &[name, bytes] : allowed) {
        auto sec = std::find_if(pc.begin(), pc.end(), [&](const Section &s) { return s.name == name; });
        auto other = std::find_if(dos.begin(), dos.end(), [&](const Section &s) { return s.name == name; });
        if (sec == pc.end())
            std::printf("note: --allow '%s' names no section of the dump\n", name.c_str());
        else if (other != dos.end() && sec->bytes == other->bytes)
            std::printf("note: '%s' is allowed to differ but no longer does\n", name.c_str());
    }
    std::printf("%zu sections identical, %zu known differences, %zu differing\n", same, known, failed);
    // Known differences appear in the summary but do not affect the status.
    return failed ? 1 : 0;
}
