// The snapshot's state file (NAME.state.txt) as the devices write it: each
// device its own section, a heading and one "name  value" line for each
// thing it holds, the names in a column of their own. Names are unique
// across the file, so a reader can look a line up by its name alone.
#ifndef SIM_STATE_TEXT_H
#define SIM_STATE_TEXT_H

#include <string>

namespace sim {

struct StateText {
    std::string s;
    void heading(const std::string &h);
    void line(const std::string &name, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
};

} // namespace sim

#endif
