/*
 * Builds one-line diagnostics for standard error. The quoting functions share one byte-by-byte
 * escape and differ in how much of the input they keep; message() escapes nothing itself, so text
 * from outside has to be quoted before it is passed in.
 */
#include "hostio/message.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace hostio {

namespace {

void append_printable(std::string &out, unsigned char c) {
    // Doubled, so that a backslash in the input cannot be taken for the start of an escape.
    if (c == '\\') {
        out += "\\\\";
    } else if (c >= 0x20 && c < 0x7F) {
        out += static_cast<char>(c);
    } else {
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        out += hex;
    }
}

} // namespace

std::string printable(const std::string &s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        append_printable(out, static_cast<unsigned char>(c));
    return out;
}

std::string excerpt(const std::string &s, size_t max) {
    std::string out;
    // max counts input bytes, not characters shown: 40 control bytes come out as 160 characters.
    for (size_t i = 0; i < s.size() && i < max; i++)
        append_printable(out, static_cast<unsigned char>(s[i]));
    if (s.size() > max)
        out += "...";
    return out;
}

std::string shown_path(const std::string &path, size_t max) {
    std::string all = printable(path);
    if (all.size() <= max)
        return all;
    // whole bytes from each end, each as printable() shows it
    std::string head, tail;
    size_t i = 0, j = path.size();
    // Bytes are escaped one at a time, so an escape is never split; with max 7 the head gets up to
    // 3 characters and the tail 4.
    while (i < j && head.size() + printable(path.substr(i, 1)).size() <= max / 2)
        head += printable(path.substr(i++, 1));
    while (j > i && tail.size() + printable(path.substr(j - 1, 1)).size() <= max - max / 2) {
        tail.insert(0, printable(path.substr(j - 1, 1)));
        j--;
    }
    return head + "..." + tail;
}

std::string reason(int e) { return std::strerror(e); }

void message(const std::string &program, const char *format, ...) {
    va_list ap, again;
    va_start(ap, format);
    // The measuring pass uses up ap, so the formatting pass needs its own copy.
    va_copy(again, ap);
    int n = std::vsnprintf(nullptr, 0, format, ap);
    va_end(ap);
    std::string line = program + ": ";
    size_t head = line.size();
    if (n > 0) {
        line.resize(head + static_cast<size_t>(n) + 1);
        std::vsnprintf(&line[head], static_cast<size_t>(n) + 1, format, again);
        line.resize(head + static_cast<size_t>(n));
    }
    va_end(again);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace hostio
