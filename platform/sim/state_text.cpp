/*
 * Builds the state text by appending, with a blank line between sections, names padded to 34
 * columns and values cut at 159 characters.
 */
#include "state_text.h"

#include <cstdarg>
#include <cstdio>

namespace sim {

void StateText::heading(const std::string &h) {
    if (!s.empty())
        s += '\n';
    s += "# ";
    s += h;
    s += '\n';
}

void StateText::line(const std::string &name, const char *fmt, ...) {
    char value[160];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(value, sizeof value, fmt, ap);
    va_end(ap);
    char buf[240];
    std::snprintf(buf, sizeof buf, "%-34s %s\n", name.c_str(), value);
    s += buf;
}

} // namespace sim
