#include "dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace sim {

namespace {

constexpr size_t max_name = 128;

// Closes a descriptor when it goes.
struct Fd {
    int fd = -1;
    explicit Fd(int f = -1) : fd(f) {}
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    ~Fd() {
        if (fd >= 0)
            ::close(fd);
    }
    // Hands the descriptor on without closing it, as resolve() does when it passes the directory
    // to its caller.
    int release() {
        int f = fd;
        fd = -1;
        return f;
    }
};

// Lower case isn't accepted here, so names must go through upper() first. Bytes from 0x80 up are
// let through as code page characters.
bool name_char(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80 || std::strchr("!#$%&'()-@^_`{}~", c);
}

// An 8.3 name in upper case: one to eight characters, a dot and up to three.
bool valid_component(const std::string &c) {
    // The split is at the first dot, and a second one is then found in the extension: "A.B.C"
    // gives base "A" and extension "B.C" and fails.
    size_t dot = c.find('.');
    std::string base = c.substr(0, dot), ext = dot == std::string::npos ? "" : c.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3 || ext.find('.') != std::string::npos)
        return false;
    for (unsigned char ch : base + ext)
        if (!name_char(ch))
            return false;
    return true;
}

// Changes only ASCII letters, whatever the locale, so bytes from 0x80 up compare as they are.
std::string upper(const std::string &s) {
    std::string u = s;
    for (char &c : u)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return u;
}

enum class Lookup { Found, Missing, Link, Failed };

// The code for a lookup or an open that failed with errno e on the way:
// descriptors exhausted are too many open files, anything else the path.
uint16_t path_error(int e) { return e == EMFILE || e == ENFILE ? DOS_TOO_MANY_FILES : DOS_PATH_NOT_FOUND; }

// The entry of directory dir whose name in upper case is component.
Lookup find_entry(int dir, const std::string &component, std::string &found) {
    int listing = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return Lookup::Failed;
    DIR *d = ::fdopendir(listing);
    if (!d) {
        int e = errno;
        ::close(listing);
        errno = e;
        return Lookup::Failed;
    }
    Lookup result = Lookup::Missing;
    while (dirent *e = ::readdir(d)) {
        if (upper(e->d_name) != component)
            continue;
        found = e->d_name;
        struct stat st;
        if (::fstatat(dir, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            result = Lookup::Failed;
        else
            result = S_ISLNK(st.st_mode) ? Lookup::Link : Lookup::Found;
        break;
    }
    int e = errno;
    ::closedir(d);
    errno = e;
    return result;
}

// DOS's device names, reserved in every folder and under any extension
// (MS-DOS's character devices; CLOCK$ the clock driver's).
bool device_name(const std::string &component, bool &nul, bool &con) {
    std::string base = component.substr(0, component.find('.'));
    nul = base == "NUL";
    con = base == "CON";
    static const char *const others[] = {"PRN",  "AUX",  "CLOCK$", "COM1", "COM2",
                                         "COM3", "COM4", "LPT1",   "LPT2", "LPT3"};
    if (nul || con)
        return true;
    for (const char *o : others)
        if (base == o)
            return true;
    return false;
}

// The host's file size limit (ulimit -f) in bytes; UINT64_MAX for none.
uint64_t size_limit() {
    struct rlimit l;
    if (::getrlimit(RLIMIT_FSIZE, &l) != 0 || l.rlim_cur == RLIM_INFINITY)
        return UINT64_MAX;
    return static_cast<uint64_t>(l.rlim_cur);
}

// The largest a DOS file can be: its size and pointer are 32 bits.
constexpr uint64_t dos_file_end = 0xFFFFFFFFull;

} // namespace

void DosFiles::set_folder(const std::string &path, bool create) {
    // Open handles belong to the old folder and go with it. The new one isn't opened here but by
    // folder_fd(), at the next name that gets that far.
    close_all();
    if (folder_fd_ >= 0)
        ::close(folder_fd_);
    folder_fd_ = -1;
    folder_path_ = path;
    create_folder_ = create;
}

bool DosFiles::open_folder(std::string &error) {
    if (folder_fd_ >= 0)
        return true;
    std::string path = folder_path_.empty() ? "." : folder_path_;
    if (create_folder_)
        ::mkdir(path.c_str(), 0777);  // an existing one is used as it is
    folder_fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd_ >= 0)
        return true;
    error = "the folder for the program's files, " + path + ", cannot be used: " + std::strerror(errno);
    return false;
}

int DosFiles::folder_fd() {
    std::string error;
    if (!open_folder(error))
        warn_once(error);
    return folder_fd_;
}

void DosFiles::warn_once(const std::string &text) {
    if (warn && warned_.insert(text).second)
        warn(text);
}

uint16_t DosFiles::refuse(const char *name, const char *why, bool outside) {
    {
        std::string shown;
        for (size_t i = 0; name[i] && i < max_name; i++) {
            unsigned char c = static_cast<unsigned char>(name[i]);
            if (c >= 0x20 && c < 0x7F) {
                shown += static_cast<char>(c);
            } else {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                shown += hex;
            }
        }
        warn_once("the DOS file name '" + shown + "' is refused (" + why + (outside ? ", outside" : ", in") +
                  " the folder " + (folder_path_.empty() ? std::string(".") : folder_path_) + "): access denied");
    }
    return DOS_ACCESS_DENIED;
}

uint16_t DosFiles::resolve(const char *name, int *dir_out, std::string &leaf, Device &device) {
    device = Device::None;
    std::string text;
    for (size_t i = 0; name[i]; i++) {
        if (i == max_name)
            return DOS_PATH_NOT_FOUND;
        text += name[i];
    }
    if (!text.empty() && text[0] == '/')
        return refuse(name, "a host path");
    if (text.size() >= 2 && text[1] == ':') {
        if (upper(text.substr(0, 1)) != "C")
            return refuse(name, "another drive");
        text = text.substr(2);
    }
    std::vector<std::string> parts;
    std::string part;
    for (size_t i = 0; i <= text.size(); i++) {
        char c = i < text.size() ? text[i] : '\\';
        if (c == '\\' || c == '/') {
            if (part.empty()) {
                if (i != 0)  // "\" at the start is the folder; "A\\B" or a trailing "\" names nothing
                    return DOS_PATH_NOT_FOUND;
            } else {
                parts.push_back(upper(part));
            }
            part.clear();
        } else {
            part += c;
        }
    }
    if (parts.empty())
        return DOS_PATH_NOT_FOUND;
    for (const std::string &p : parts)
        if (p == "." || p == "..")
            return refuse(name, "a '.' or '..' in the path");
    for (const std::string &p : parts)
        if (!valid_component(p))
            return DOS_PATH_NOT_FOUND;
    int top = folder_fd();
    if (top < 0)
        return DOS_PATH_NOT_FOUND;
    Fd dir(::dup(top));
    if (dir.fd < 0)
        return path_error(errno);
    for (size_t i = 0; i + 1 < parts.size(); i++) {
        std::string found;
        switch (find_entry(dir.fd, parts[i], found)) {
        case Lookup::Link: return refuse(name, "a symbolic link");
        case Lookup::Missing: return DOS_PATH_NOT_FOUND;
        case Lookup::Failed: return path_error(errno);
        case Lookup::Found: break;
        }
        int next = ::openat(dir.fd, found.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0)
            return errno == ELOOP ? refuse(name, "a symbolic link") : path_error(errno);
        ::close(dir.fd);
        dir.fd = next;
    }
    // a device's name is the device's in every folder that exists
    bool nul = false, con = false;
    if (device_name(parts.back(), nul, con)) {
        device = nul ? Device::Nul : con ? Device::Con : Device::Absent;
        leaf = parts.back();
        return DOS_OK;
    }
    std::string found;
    switch (find_entry(dir.fd, parts.back(), found)) {
    case Lookup::Link: return refuse(name, "a symbolic link");
    case Lookup::Failed: return path_error(errno);
    case Lookup::Found: leaf = found; break;
    case Lookup::Missing: leaf = parts.back(); break;
    }
    *dir_out = dir.release();
    return DOS_OK;
}

bool DosFiles::full() const {
    for (uint16_t h = 5; h < handles; h++)
        if (!files_[h].used())
            return false;
    return true;
}

uint16_t DosFiles::take_handle(const File &file, uint16_t &handle) {
    for (uint16_t h = 5; h < handles; h++)
        if (!files_[h].used()) {
            files_[h] = file;
            handle = h;
            return DOS_OK;
        }
    if (file.fd >= 0)
        ::close(file.fd);
    return DOS_TOO_MANY_FILES;
}

// NUL and CON get a handle of their own; the devices this PC lacks are
// refused as a PC without them answers a program that opens one.
uint16_t DosFiles::device_handle(const char *name, Device device, uint8_t mode, uint16_t &handle) {
    if (device == Device::Absent)
        return refuse(name, "a DOS device this PC does not have", false);
    File f;
    f.mode = mode;
    f.device = device;
    f.name = name;
    return take_handle(f, handle);
}

namespace {

// For host errors other than "no such file", "not a directory" and the two descriptor limits, the
// program is told access denied.
uint16_t open_error(int e) {
    switch (e) {
    case ENOENT: return DOS_FILE_NOT_FOUND;
    case ENOTDIR: return DOS_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE: return DOS_TOO_MANY_FILES;
    default: return DOS_ACCESS_DENIED;
    }
}

} // namespace

uint16_t DosFiles::create(const char *name, uint16_t attributes, uint16_t &handle) {
    if (full())
        return DOS_TOO_MANY_FILES;
    int dir;
    std::string leaf;
    Device device;
    if (uint16_t e = resolve(name, &dir, leaf, device))
        return e;
    if (device != Device::None)
        return device_handle(name, device, 2, handle);
    Fd d(dir);
    // what is there already: only a regular file of one link is made anew
    // (the read-only attribute is the owner's write permission, judged here
    // so that it holds whoever runs the machine); a FIFO or a device is
    // refused before anything opens it
    struct stat there;
    if (::fstatat(d.fd, leaf.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISREG(there.st_mode))
            return refuse(name, "not a regular file", false);
        if (there.st_nlink > 1)
            return refuse(name, "a file with other hard links, read-only", false);
        if (!(there.st_mode & S_IWUSR))
            return DOS_ACCESS_DENIED;
    }
    // attribute bit 0: read-only, for later opens; the handle writes. The
    // file is cut to nothing only once it is known to be that file.
    mode_t perms = (attributes & 0x01) ? 0444 : 0666;
    if (before_open)
        before_open(d.fd, leaf);
    int fd = ::openat(d.fd, leaf.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, perms);
    if (fd < 0)
        return errno == ELOOP ? refuse(name, "a symbolic link") : open_error(errno);
    Fd f(fd);
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return refuse(name, "not a regular file", false);
    if (st.st_nlink > 1)
        return refuse(name, "a file with other hard links, read-only", false);
    if (::ftruncate(fd, 0) != 0 || ::fcntl(fd, F_SETFL, 0) != 0)
        return DOS_ACCESS_DENIED;
    File file;
    file.fd = f.release();
    file.mode = 2;
    file.name = name;
    return take_handle(file, handle);
}

uint16_t DosFiles::open(const char *name, uint8_t mode, uint16_t &handle) {
    uint8_t access = mode & 0x07;
    if (access > 2)
        return DOS_INVALID_ACCESS;
    if (full())
        return DOS_TOO_MANY_FILES;
    int dir;
    std::string leaf;
    Device device;
    if (uint16_t e = resolve(name, &dir, leaf, device))
        return e;
    if (device != Device::None)
        return device_handle(name, device, access, handle);
    Fd d(dir);
    // a FIFO or a device is refused before anything opens it; one swapped
    // in meanwhile does not block the open (O_NONBLOCK) and is refused after
    struct stat there;
    if (::fstatat(d.fd, leaf.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISREG(there.st_mode))
            return refuse(name, "not a regular file", false);
        if (access != 0 && there.st_nlink > 1)
            return refuse(name, "a file with other hard links, read-only", false);
    }
    int flags = access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR;
    if (before_open)
        before_open(d.fd, leaf);
    int fd = ::openat(d.fd, leaf.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno == ELOOP ? refuse(name, "a symbolic link") : open_error(errno);
    Fd f(fd);
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return refuse(name, "not a regular file", false);
    if (access != 0 && st.st_nlink > 1)
        return refuse(name, "a file with other hard links, read-only", false);
    if (access != 0 && !(st.st_mode & S_IWUSR))
        return DOS_ACCESS_DENIED;
    if (::fcntl(fd, F_SETFL, 0) != 0)
        return DOS_ACCESS_DENIED;
    File file;
    file.fd = f.release();
    file.mode = access;
    file.name = name;
    return take_handle(file, handle);
}

uint16_t DosFiles::read(uint16_t handle, void *buffer, uint16_t count, uint16_t &done) {
    if (handle >= handles || !files_[handle].used())
        return DOS_INVALID_HANDLE;
    const File &file = files_[handle];
    if (file.mode == 1)
        return DOS_ACCESS_DENIED;
    if (file.device != Device::None) {
        // NUL gives nothing; so does CON, whose keyboard is not served here
        if (file.device == Device::Con && count != 0)
            warn_once("a read from the DOS device CON (the keyboard) is not served: 0 bytes");
        done = 0;
        return DOS_OK;
    }
    if (file.before)
        return DOS_ACCESS_DENIED;  // the pointer before the start (INT 21h 42h)
    size_t got = 0;
    while (got < count) {
        ssize_t n = ::read(file.fd, static_cast<char *>(buffer) + got, count - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return DOS_ACCESS_DENIED;
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    done = static_cast<uint16_t>(got);
    return DOS_OK;
}

uint16_t DosFiles::write(uint16_t handle, const void *buffer, uint16_t count, uint16_t &done) {
    if (handle == 1 || handle == 2) {
        if (output)
            output(static_cast<const char *>(buffer), count);
        done = count;
        return DOS_OK;
    }
    if (handle >= handles || !files_[handle].used())
        return DOS_INVALID_HANDLE;
    const File &file = files_[handle];
    if (file.mode == 0)
        return DOS_ACCESS_DENIED;
    if (file.device != Device::None) {
        // NUL takes everything; CON is the console, the program's standard output
        if (file.device == Device::Con && output)
            output(static_cast<const char *>(buffer), count);
        done = count;
        return DOS_OK;
    }
    if (file.before)
        return DOS_ACCESS_DENIED;  // the pointer before the start (INT 21h 42h)
    int fd = file.fd;
    off_t here = ::lseek(fd, 0, SEEK_CUR);
    if (here < 0)
        return DOS_ACCESS_DENIED;
    // the file ends at 4 GiB - 1 and at the host's size limit, which a
    // write is not let reach (the kernel would raise SIGXFSZ): what fits
    // is written, as on a full disk
    uint64_t end = std::min(dos_file_end, size_limit());
    uint64_t at = static_cast<uint64_t>(here);
    if (count == 0) {
        // DOS: a write of nothing truncates (or extends) the file at the position
        if (at > end || ::ftruncate(fd, here) != 0)
            return DOS_ACCESS_DENIED;
        done = 0;
        return DOS_OK;
    }
    if (at + count > end)
        count = static_cast<uint16_t>(at >= end ? 0 : end - at);
    size_t put = 0;
    while (put < count) {
        ssize_t n = ::write(fd, static_cast<const char *>(buffer) + put, count - put);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;  // the disk full: DOS reports the bytes written
        put += static_cast<size_t>(n);
    }
    done = static_cast<uint16_t>(put);
    return DOS_OK;
}

uint16_t DosFiles::seek(uint16_t handle, int32_t offset, uint8_t origin, uint32_t &position) {
    if (handle >= handles || !files_[handle].used())
        return DOS_INVALID_HANDLE;
    if (origin > 2)
        return DOS_INVALID_FUNCTION;
    File &file = files_[handle];
    if (file.device != Device::None) {
        position = 0;  // a character device has no position
        return DOS_OK;
    }
    // origin 0 takes the offset as the unsigned position CX:DX, 1 and 2 as
    // signed from the pointer and from the end
    int64_t to = static_cast<uint32_t>(offset);
    if (origin != 0) {
        int64_t from;
        if (origin == 1) {
            off_t here = file.before ? 0 : ::lseek(file.fd, 0, SEEK_CUR);
            from = file.before ? -static_cast<int64_t>(file.before) : static_cast<int64_t>(here);
            if (here < 0)
                return DOS_INVALID_FUNCTION;
        } else {
            struct stat st;
            if (::fstat(file.fd, &st) != 0)
                return DOS_INVALID_FUNCTION;
            from = st.st_size;
        }
        to = from + offset;
    }
    // past 4 GiB - 1 no DOS file reaches: refused, the pointer where it
    // was (error 01h, one of the two the interrupt list gives for 42h)
    if (to > static_cast<int64_t>(dos_file_end))
        return DOS_INVALID_FUNCTION;
    // before the start: "no error is returned in that case, but subsequent
    // attempts at I/O will produce errors" (interrupt list, INT 21h AH=42h);
    // DX:AX is the position, negative
    if (::lseek(file.fd, to < 0 ? 0 : static_cast<off_t>(to), SEEK_SET) < 0)
        return DOS_INVALID_FUNCTION;
    file.before = to < 0 ? static_cast<uint32_t>(-to) : 0;
    position = static_cast<uint32_t>(to);
    return DOS_OK;
}

uint16_t DosFiles::close(uint16_t handle) {
    if (handle >= handles || !files_[handle].used())
        return DOS_INVALID_HANDLE;
    if (files_[handle].fd >= 0)
        ::close(files_[handle].fd);
    files_[handle] = {};
    return DOS_OK;
}

uint16_t DosFiles::remove(const char *name) {
    int dir;
    std::string leaf;
    Device device;
    if (uint16_t e = resolve(name, &dir, leaf, device))
        return e;
    if (device != Device::None)
        return DOS_ACCESS_DENIED;  // a device is no file to delete
    Fd d(dir);
    struct stat st;
    if (::fstatat(d.fd, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return open_error(errno);
    if (!S_ISREG(st.st_mode))
        return DOS_ACCESS_DENIED;
    if (st.st_nlink > 1)
        return refuse(name, "a file with other hard links, read-only", false);
    if (!(st.st_mode & S_IWUSR))
        return DOS_ACCESS_DENIED;  // DOS's read-only attribute
    if (::unlinkat(d.fd, leaf.c_str(), 0) != 0)
        return open_error(errno);
    return DOS_OK;
}

void DosFiles::close_all() {
    for (File &f : files_) {
        if (f.fd >= 0)
            ::close(f.fd);
        f = {};
    }
}

void DosFiles::describe(StateText &t) const {
    static const char *const modes[] = {"read", "write", "read and write"};
    t.heading("DOS files");
    int open = 0;
    for (uint16_t h = 5; h < handles; h++) {
        const File &f = files_[h];
        if (!f.used())
            continue;
        open++;
        if (f.device != Device::None) {
            t.line("DOS handle " + std::to_string(h), "%s, %s, the device %s", f.name.c_str(), modes[f.mode],
                   f.device == Device::Nul ? "NUL" : "CON");
            continue;
        }
        struct stat st;
        long long at =
            f.before ? -static_cast<long long>(f.before) : static_cast<long long>(::lseek(f.fd, 0, SEEK_CUR));
        long long size = ::fstat(f.fd, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
        t.line("DOS handle " + std::to_string(h), "%s, %s, at %lld of %lld bytes", f.name.c_str(), modes[f.mode], at,
               size);
    }
    t.line("DOS files open", "%d", open);
}

} // namespace sim
