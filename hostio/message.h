// The runner's messages: one line each on standard error, quoting what the
// user gave in a form that cannot break the line or the terminal.
#ifndef HOSTIO_MESSAGE_H
#define HOSTIO_MESSAGE_H

#include <stddef.h>
#include <string>

namespace hostio {

// s with every byte outside printable ASCII written as \xNN (and '\' as
// \\), so that a name or a word of a file shows as it is, on one line.
std::string printable(const std::string &s);

// printable(s), cut to its first max bytes with "..." after when longer:
// for quoting bad input, which may be a whole file on one line.
std::string excerpt(const std::string &s, size_t max = 40);

// A file's name for a message: printable(path), the middle cut out with
// "..." when longer than max, so that the folder's start and the file's
// own name both show.
std::string shown_path(const std::string &path, size_t max = 160);

// The reason of errno value e, as strerror() gives it.
std::string reason(int e);

// One line on standard error, "PROGRAM: TEXT\n", TEXT formatted as by
// printf; written with one write, so that lines of two processes do not mix.
void message(const std::string &program, const char *format, ...) __attribute__((format(printf, 2, 3)));

} // namespace hostio

#endif
