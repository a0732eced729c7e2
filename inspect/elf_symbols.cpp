// The program's functions from the running executable's own ELF symbol
// table, and their names demangled: Symbols::load and reader_name on Linux.
#include "inspect/symbols.h"

#include <fcntl.h>
#include <gelf.h>
#include <link.h>
#include <unistd.h>

#include <cxxabi.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace inspect {

namespace {

// Where the executable itself was loaded: its symbols' values are
// relative to this in a position-independent executable.
uintptr_t load_bias() {
    uintptr_t bias = 0;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            *static_cast<uintptr_t *>(data) = info->dlpi_addr;
            return 1;  // the first object is the executable
        },
        &bias);
    return bias;
}

} // namespace

std::string reader_name(const std::string &symbol) {
    int status = 0;
    char *d = abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status);
    if (status != 0 || !d)
        return symbol;  // a C name
    std::string s = d;
    std::free(d);
    return short_name(s);
}

bool Symbols::load(std::string &error) {
    error.clear();
    loaded_ = true;
    functions_.clear();
    elf_version(EV_CURRENT);
    int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::string("cannot open /proc/self/exe: ") + std::strerror(errno);
        return false;
    }
    Elf *elf = elf_begin(fd, ELF_C_READ, nullptr);
    if (!elf) {
        close(fd);
        error = std::string("cannot read the program's ELF file: ") + elf_errmsg(-1);
        return false;
    }
    uintptr_t bias = load_bias();
    // the full symbol table, else the dynamic one
    for (Elf64_Word wanted : {SHT_SYMTAB, SHT_DYNSYM}) {
        for (Elf_Scn *scn = nullptr; (scn = elf_nextscn(elf, scn));) {
            GElf_Shdr sh;
            if (!gelf_getshdr(scn, &sh) || sh.sh_type != wanted || !sh.sh_entsize)
                continue;
            Elf_Data *data = elf_getdata(scn, nullptr);
            size_t n = sh.sh_size / sh.sh_entsize;
            for (size_t i = 0; data && i < n; i++) {
                GElf_Sym sym;
                if (!gelf_getsym(data, static_cast<int>(i), &sym) || GELF_ST_TYPE(sym.st_info) != STT_FUNC ||
                    sym.st_value == 0 || sym.st_shndx == SHN_UNDEF)
                    continue;
                const char *name = elf_strptr(elf, sh.sh_link, sym.st_name);
                if (!name || !*name)
                    continue;
                uintptr_t start = bias + sym.st_value;
                functions_.push_back({start, start + std::max<GElf_Xword>(sym.st_size, 1), name,
                                      GELF_ST_BIND(sym.st_info) == STB_LOCAL});
            }
        }
        if (!functions_.empty())
            break;
    }
    elf_end(elf);
    close(fd);
    std::sort(functions_.begin(), functions_.end(),
              [](const Function &a, const Function &b) { return a.start < b.start; });
    if (functions_.empty()) {
        error = "the program has no symbol table (stripped?); functions are shown as addresses";
        return false;
    }
    return true;
}

} // namespace inspect
