/*
 * Shortens demangled names and answers questions about addresses from the function table that
 * load() fills. name(), internal(), address() and size() load it on first use; lookup() never does
 * and leaves the caches alone. load() sets loaded_ before it tries, so these calls do not repeat a
 * failed load. Aliases belong ahead of the queries, because internal() keeps its first answer for
 * an address.
 */
#include "inspect/symbols.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace inspect {

namespace {

bool ends_with(const std::string &s, const char *tail) {
    size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

} // namespace

std::string short_name(const std::string &demangled) {
    std::string s = demangled;
    // One suffix can hide another: "f() const &" loses " &" first and " const" in the next pass.
    for (bool again = true; again;) {
        again = false;
        for (const char *q : {" const", " volatile", " &&", " &", " noexcept"})
            if (ends_with(s, q)) {
                s.resize(s.size() - std::strlen(q));
                again = true;
            }
    }
    // the parameter list: from the '(' that matches the last ')'
    if (!s.empty() && s.back() == ')') {
        // Counting back skips nested parentheses: "f(void (*)(int))" is cut at its first '(',
        // leaving "f".
        int depth = 0;
        for (size_t i = s.size(); i-- > 0;) {
            if (s[i] == ')')
                depth++;
            else if (s[i] == '(' && --depth == 0) {
                s.resize(i);
                break;
            }
        }
    }
    // a function template's return type comes first
    if (!s.empty() && s.back() == '>') {
        // The last space outside brackets ends the return type: "void swap<int>" becomes
        // "swap<int>", while spaces among template arguments do not count.
        int depth = 0;
        size_t cut = std::string::npos;
        for (size_t i = 0; i < s.size(); i++) {
            char c = s[i];
            if (c == '<' || c == '(')
                depth++;
            else if (c == '>' || c == ')')
                depth--;
            else if (c == ' ' && depth == 0)
                cut = i + 1;
        }
        if (cut != std::string::npos)
            s.erase(0, cut);
    }
    static const std::string anonymous = "(anonymous namespace)::";
    for (size_t at; (at = s.find(anonymous)) != std::string::npos;)
        s.erase(at, anonymous.size());
    return s;
}

const std::string &Symbols::name(const void *addr) {
    if (!loaded_)
        load(error_);
    // alias() writes into the same map, so its name wins over the symbol's.
    auto known = names_.find(addr);
    if (known != names_.end())
        return known->second;
    std::string shown;
    if (!addr) {
        shown = "-";
    } else {
        uintptr_t a = reinterpret_cast<uintptr_t>(addr);
        if (const Function *f = find(addr)) {
            shown = reader_name(f->mangled);
        } else {
            char buf[32];
            std::snprintf(buf, sizeof buf, "?%#lx", static_cast<unsigned long>(a));
            shown = buf;
        }
    }
    // The reference outlives later insertions, since an unordered_map does not move its elements;
    // TraceWriter keeps a pointer to it.
    return names_.emplace(addr, std::move(shown)).first->second;
}

const Symbols::Function *Symbols::find(const void *addr) const {
    uintptr_t a = reinterpret_cast<uintptr_t>(addr);
    auto it = std::upper_bound(functions_.begin(), functions_.end(), a,
                               [](uintptr_t v, const Function &f) { return v < f.start; });
    // Takes the last function starting at or before addr, if addr lies below its end: for
    // 1000-1040, 103F matches and 1040 does not. functions_ has to be sorted by start.
    return it != functions_.begin() && a < std::prev(it)->end ? &*std::prev(it) : nullptr;
}

bool Symbols::internal(const void *addr) {
    if (!loaded_)
        load(error_);
    auto known = internal_.find(addr);
    if (known != internal_.end())
        return known->second;
    const Function *f = addr ? find(addr) : nullptr;
    bool local = f && f->local && names_.find(addr) == names_.end();  // an alias is the program's own name
    return internal_.emplace(addr, local).first->second;
}

const void *Symbols::address(const std::string &name) {
    if (!loaded_)
        load(error_);
    // The cheap substring test comes ahead of demangling; the lowest address wins among equal
    // names.
    for (const Function &f : functions_)
        if (!f.local && f.mangled.find(name) != std::string::npos && reader_name(f.mangled) == name)
            return reinterpret_cast<const void *>(f.start);
    return nullptr;
}

// lookup() reads aliases_ so that it need not touch names_, which name() changes as it runs.
void Symbols::alias(const void *addr, const std::string &shown) {
    names_[addr] = shown;
    aliases_[addr] = shown;
}

std::string Symbols::lookup(const void *addr) const {
    if (!loaded_ || !addr)
        return "the program";
    auto alias = aliases_.find(addr);
    if (alias != aliases_.end())
        return alias->second;
    if (const Function *f = find(addr))
        return reader_name(f->mangled);
    char buf[32];
    std::snprintf(buf, sizeof buf, "?%#lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(addr)));
    return buf;
}

size_t Symbols::size() {
    if (!loaded_)
        load(error_);
    return functions_.size();
}

Symbols &program_symbols() {
    static Symbols symbols;
    return symbols;
}

} // namespace inspect
