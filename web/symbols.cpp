// The program's functions in the page build: a function's address is its
// index in the WebAssembly table, and the page reads the names from the
// module's section of them that web/names.mjs writes after the link.
#include "inspect/symbols.h"
#include "web/page_interface.h"

#include <cstdlib>
#include <cstring>

namespace inspect {

std::string reader_name(const std::string &symbol) { return symbol; }

bool Symbols::load(std::string &error) {
    error.clear();
    loaded_ = true;
    functions_.clear();
    char *text = page::function_names();
    for (char *line = text; line && *line;) {
        char *end = std::strchr(line, '\n');
        if (end)
            *end = 0;
        char *name = nullptr;
        unsigned long index = std::strtoul(line, &name, 10);
        if (name && *name == ' ' && name[1])
            // the name section does not say which functions are a file's own:
            // every one counts as a routine of the interface
            functions_.push_back({index, index + 1, short_name(name + 1), false});
        line = end ? end + 1 : nullptr;
    }
    std::free(text);
    if (functions_.empty()) {
        error = "the page has no names of the program's functions; functions are shown as table indices";
        return false;
    }
    return true;
}

} // namespace inspect
