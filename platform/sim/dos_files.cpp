#include "dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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
    int release() {
        int f = fd;
        fd = -1;
        return f;
    }
};

bool name_char(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80 || std::strchr("!#$%&'()-@^_`{}~", c);
}

// An 8.3 name in upper case: one to eight characters, a dot and up to three.
bool valid_component(const std::string &c) {
    size_t dot = c.find('.');
    std::string base = c.substr(0, dot), ext = dot == std::string::npos ? "" : c.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3 || ext.find('.') != std::string::npos)
        return false;
    for (unsigned char ch : base + ext)
        if (!name_char(ch))
            return false;
    return true;
}

std::string upper(const std::string &s) {
    std::string u = s;
    for (char &c : u)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return u;
}

enum class Lookup { Found, Missing, Link, Failed };

// The entry of directory dir whose name in upper case is component.
Lookup find_entry(int dir, const std::string &component, std::string &found) {
    int listing = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return Lookup::Failed;
    DIR *d = ::fdopendir(listing);
    if (!d) {
        ::close(listing);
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
    ::closedir(d);
    return result;
}

} // namespace

void DosFiles::set_folder(const std::string &path, bool create) {
    close_all();
    if (folder_fd_ >= 0)
        ::close(folder_fd_);
    folder_fd_ = -1;
    folder_path_ = path;
    create_folder_ = create;
}

int DosFiles::folder_fd() {
    if (folder_fd_ >= 0)
        return folder_fd_;
    std::string path = folder_path_.empty() ? "." : folder_path_;
    if (create_folder_)
        ::mkdir(path.c_str(), 0777);  // an existing one is used as it is
    folder_fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd_ < 0 && warn)
        warn("the folder for the program's files, " + path + ", cannot be used: " + std::strerror(errno));
    return folder_fd_;
}

uint16_t DosFiles::refuse(const char *name, const char *why) {
    if (warn) {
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
        warn("the DOS file name '" + shown + "' is refused (" + why + ", outside the folder " +
             (folder_path_.empty() ? std::string(".") : folder_path_) + "): access denied");
    }
    return DOS_ACCESS_DENIED;
}

uint16_t DosFiles::resolve(const char *name, int *dir_out, std::string &leaf) {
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
        return DOS_PATH_NOT_FOUND;
    for (size_t i = 0; i + 1 < parts.size(); i++) {
        std::string found;
        switch (find_entry(dir.fd, parts[i], found)) {
        case Lookup::Link: return refuse(name, "a symbolic link");
        case Lookup::Missing:
        case Lookup::Failed: return DOS_PATH_NOT_FOUND;
        case Lookup::Found: break;
        }
        int next = ::openat(dir.fd, found.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0)
            return errno == ELOOP ? refuse(name, "a symbolic link") : DOS_PATH_NOT_FOUND;
        ::close(dir.fd);
        dir.fd = next;
    }
    std::string found;
    switch (find_entry(dir.fd, parts.back(), found)) {
    case Lookup::Link: return refuse(name, "a symbolic link");
    case Lookup::Failed: return DOS_PATH_NOT_FOUND;
    case Lookup::Found: leaf = found; break;
    case Lookup::Missing: leaf = parts.back(); break;
    }
    *dir_out = dir.release();
    return DOS_OK;
}

bool DosFiles::full() const {
    for (uint16_t h = 5; h < handles; h++)
        if (files_[h].fd < 0)
            return false;
    return true;
}

uint16_t DosFiles::take_handle(int fd, uint8_t mode, const char *name, uint16_t &handle) {
    for (uint16_t h = 5; h < handles; h++)
        if (files_[h].fd < 0) {
            files_[h] = {fd, mode, name};
            handle = h;
            return DOS_OK;
        }
    ::close(fd);
    return DOS_TOO_MANY_FILES;
}

namespace {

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
    if (uint16_t e = resolve(name, &dir, leaf))
        return e;
    Fd d(dir);
    // the read-only attribute is the owner's write permission, judged
    // here so that it holds whoever runs the machine
    struct stat there;
    if (::fstatat(d.fd, leaf.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(there.st_mode) &&
        !(there.st_mode & S_IWUSR))
        return DOS_ACCESS_DENIED;
    // attribute bit 0: read-only, for later opens; the handle writes
    mode_t perms = (attributes & 0x01) ? 0444 : 0666;
    if (before_open)
        before_open(d.fd, leaf);
    int fd = ::openat(d.fd, leaf.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, perms);
    if (fd < 0)
        return errno == ELOOP ? refuse(name, "a symbolic link") : open_error(errno);
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return DOS_ACCESS_DENIED;
    }
    return take_handle(fd, 2, name, handle);
}

uint16_t DosFiles::open(const char *name, uint8_t mode, uint16_t &handle) {
    uint8_t access = mode & 0x07;
    if (access > 2)
        return DOS_INVALID_ACCESS;
    if (full())
        return DOS_TOO_MANY_FILES;
    int dir;
    std::string leaf;
    if (uint16_t e = resolve(name, &dir, leaf))
        return e;
    Fd d(dir);
    int flags = access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR;
    if (before_open)
        before_open(d.fd, leaf);
    int fd = ::openat(d.fd, leaf.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ELOOP ? refuse(name, "a symbolic link") : open_error(errno);
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (access != 0 && !(st.st_mode & S_IWUSR))) {
        ::close(fd);
        return DOS_ACCESS_DENIED;
    }
    return take_handle(fd, access, name, handle);
}

uint16_t DosFiles::read(uint16_t handle, void *buffer, uint16_t count, uint16_t &done) {
    if (handle >= handles || files_[handle].fd < 0)
        return DOS_INVALID_HANDLE;
    if (files_[handle].mode == 1)
        return DOS_ACCESS_DENIED;
    size_t got = 0;
    while (got < count) {
        ssize_t n = ::read(files_[handle].fd, static_cast<char *>(buffer) + got, count - got);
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
    if (handle >= handles || files_[handle].fd < 0)
        return DOS_INVALID_HANDLE;
    if (files_[handle].mode == 0)
        return DOS_ACCESS_DENIED;
    int fd = files_[handle].fd;
    if (count == 0) {
        // DOS: a write of nothing truncates (or extends) the file at the position
        off_t here = ::lseek(fd, 0, SEEK_CUR);
        if (here < 0 || ::ftruncate(fd, here) != 0)
            return DOS_ACCESS_DENIED;
        done = 0;
        return DOS_OK;
    }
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
    if (handle >= handles || files_[handle].fd < 0)
        return DOS_INVALID_HANDLE;
    if (origin > 2)
        return DOS_INVALID_FUNCTION;
    int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
    // origin 0 takes the offset as the unsigned position CX:DX
    off_t to = origin == 0 ? static_cast<off_t>(static_cast<uint32_t>(offset)) : static_cast<off_t>(offset);
    off_t at = ::lseek(files_[handle].fd, to, whence);
    if (at < 0 && errno == EINVAL)  // before the start: DOSBox stays where it was, and says so
        at = ::lseek(files_[handle].fd, 0, SEEK_CUR);
    if (at < 0)
        return DOS_INVALID_FUNCTION;
    position = static_cast<uint32_t>(at);
    return DOS_OK;
}

uint16_t DosFiles::close(uint16_t handle) {
    if (handle >= handles || files_[handle].fd < 0)
        return DOS_INVALID_HANDLE;
    ::close(files_[handle].fd);
    files_[handle] = {};
    return DOS_OK;
}

uint16_t DosFiles::remove(const char *name) {
    int dir;
    std::string leaf;
    if (uint16_t e = resolve(name, &dir, leaf))
        return e;
    Fd d(dir);
    struct stat st;
    if (::fstatat(d.fd, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return open_error(errno);
    if (!S_ISREG(st.st_mode))
        return DOS_ACCESS_DENIED;
    if (!(st.st_mode & S_IWUSR))
        return DOS_ACCESS_DENIED;  // DOS's read-only attribute
    if (::unlinkat(d.fd, leaf.c_str(), 0) != 0)
        return open_error(errno);
    return DOS_OK;
}

void DosFiles::close_all() {
    for (File &f : files_)
        if (f.fd >= 0) {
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
        if (f.fd < 0)
            continue;
        open++;
        struct stat st;
        off_t at = ::lseek(f.fd, 0, SEEK_CUR);
        long long size = ::fstat(f.fd, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
        t.line("DOS handle " + std::to_string(h), "%s, %s, at %lld of %lld bytes", f.name.c_str(), modes[f.mode],
               static_cast<long long>(at), size);
    }
    t.line("DOS files open", "%d", open);
}

} // namespace sim
