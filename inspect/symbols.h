// The names of the program's functions, from the running executable's own
// ELF symbol table (static functions included, which the dynamic symbols
// lack), demangled and shortened the way a reader of the source names
// them: "xbar", "MCursorDisplay", "copyblock", "Sprite::draw".
#ifndef INSPECT_SYMBOLS_H
#define INSPECT_SYMBOLS_H

#include <stdint.h>
#include <string>
#include <unordered_map>
#include <vector>

namespace inspect {

class Symbols;
// The symbols of this executable, loaded at the first name asked for.
Symbols &program_symbols();

class Symbols {
  public:
    // Reads the symbol table of /proc/self/exe. False, with the reason, if
    // there is none (a stripped program): names are then addresses.
    // name() loads it when it has not been.
    bool load(std::string &error);

    // The function that addr is the entry of, or lies in; "-" for none
    // (an access outside the program's code), "?0x..." for an address no
    // symbol covers.
    const std::string &name(const void *addr);

    // name() for another thread than the one that asks name() (the
    // watchdog's): found anew each time, the table as loaded and the
    // aliases as given before; "the program" when it was not loaded.
    std::string lookup(const void *addr) const;

    // Whether the function at addr is an internal routine of its file
    // (static, or in an anonymous namespace: local in the symbol table),
    // which no header declares.
    bool internal(const void *addr);

    // The entry of the function a reader calls name ("mleftpressed"), if
    // the program has one.
    const void *address(const std::string &name);

    // Shows the function at addr under another name: the program's entry,
    // compiled as NAME_main for the runner, is the user's "main".
    void alias(const void *addr, const std::string &shown);

    // Functions known (loading the table if needed); why there are none.
    size_t size();
    const std::string &error() const { return error_; }

  private:
    struct Function {
        uintptr_t start, end;
        std::string mangled;
        bool local;
    };
    const Function *find(const void *addr) const;
    std::vector<Function> functions_;  // by start address
    std::unordered_map<const void *, std::string> names_;
    std::unordered_map<const void *, std::string> aliases_;  // alias(), for lookup()
    std::unordered_map<const void *, bool> internal_;
    std::string error_;
    bool loaded_ = false;
};

// A demangled C++ name without its parameters, qualifiers, return type
// and "(anonymous namespace)::": "(anonymous namespace)::paint(unsigned
// short, unsigned short)" is "paint".
std::string short_name(const std::string &demangled);

// The name a reader calls the function of a symbol table's name by:
// demangled and shortened (short_name), a C name as it is. Beside
// Symbols::load: the ELF table's names are mangled (elf_symbols.cpp), the
// page's come demangled and shortened already (web/symbols.cpp).
std::string reader_name(const std::string &symbol);

} // namespace inspect

#endif
