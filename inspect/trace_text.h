// The trace file's text as the writer prints it and a reader expands it,
// with nothing of the virtual PC: numbers in the trace's forms, and its
// compact lines (a run, a repeat: trace_writer.h) as a line an access.
#ifndef INSPECT_TRACE_TEXT_H
#define INSPECT_TRACE_TEXT_H

#include <stdint.h>
#include <string>

namespace inspect {

// v in upper-case hex, at least digits of them.
void put_hex(std::string &out, uint64_t v, int digits);
// v in decimal, at least digits of them.
void put_decimal(std::string &out, uint64_t v, int digits = 1);
// Virtual nanoseconds as microseconds: whole, or with three decimals.
void put_us(std::string &out, uint64_t ns);

// A line of the trace with its accesses one a line: a run's or a repeat's
// line as the lines it stands for, any other as it is (newline included).
// False, with nothing added, for a line that is neither.
bool expand_trace_line(const std::string &line, std::string &out);

} // namespace inspect

#endif
