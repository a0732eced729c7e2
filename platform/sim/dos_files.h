// The virtual PC's DOS files: a program's file names resolve inside one
// host folder, the run's, and nowhere else. A name is DOS's: an optional
// "C:", components of up to 8.3 characters separated by backslashes (or
// slashes), case-insensitive; "\" or "C:\" at the start is the folder
// itself. A name that would leave the folder (a ".." or "." component, a
// drive other than C:, a host path starting with "/", a symbolic link
// anywhere on the way) is refused with DOS's access denied and a warning,
// and nothing is opened. Each component is looked up in its directory by
// descriptor (openat with O_NOFOLLOW), never by a host path string, so a
// link swapped in meanwhile is not followed either.
//
// Only regular files are DOS's files: a FIFO, a device node or a socket
// in the folder is refused (access denied) before it is opened, and a file
// with other hard links, whose data would also be another name's,
// perhaps outside the folder, is read-only (opened for reading only; not
// created anew, written or deleted). DOS's device names, CON, NUL, PRN,
// AUX, CLOCK$, COM1-COM4 and LPT1-LPT3, are devices in every folder and
// under any extension ("NUL.DAT", "C:\SUB\CON"), never files: NUL takes
// every write and reads nothing, CON writes to standard output (and reads
// nothing, with a warning), the others are devices this PC lacks, refused
// with access denied and a warning.
//
// Handles 0..4 are the standard ones (1 and 2 write to the program's
// standard output); 5..19 are files, as in a program's own handle table
// under DOS. What a program writes goes to the host file at once, so it is
// in the folder however the run ends; the files are closed when the
// machine is switched off. A file's pointer may lie before its start (a
// seek back from the current position or the end), where reads and writes
// fail; a file ends at 4 GiB - 1, a DOS file's largest, or at the host's
// file size limit (ulimit -f): a write stops there with the count it
// managed, as on a full disk, and a seek past 4 GiB - 1 fails.
//
// Each refusal of a name warns once, and so does a folder that cannot be
// used.
#ifndef SIM_DOS_FILES_H
#define SIM_DOS_FILES_H

#include "state_text.h"

#include <stdint.h>

#include <functional>
#include <set>
#include <string>

namespace sim {

// DOS's error codes.
constexpr uint16_t DOS_OK = 0, DOS_INVALID_FUNCTION = 1, DOS_FILE_NOT_FOUND = 2, DOS_PATH_NOT_FOUND = 3,
                   DOS_TOO_MANY_FILES = 4, DOS_ACCESS_DENIED = 5, DOS_INVALID_HANDLE = 6, DOS_INVALID_ACCESS = 12;

class DosFiles {
  public:
    static constexpr uint16_t handles = 20;

    DosFiles() = default;
    DosFiles(const DosFiles &) = delete;
    DosFiles &operator=(const DosFiles &) = delete;
    ~DosFiles() { close_all(); }

    // The folder names resolve in; created (one level) at the first file
    // call if create and it is missing. Closes what is open.
    void set_folder(const std::string &path, bool create);
    // Opens the folder now (created first if set_folder said so): false
    // with the reason, a sentence naming the folder, when it cannot be
    // used (missing, not a folder, not readable).
    bool open_folder(std::string &error);
    const std::string &folder() const { return folder_path_; }
    // Warnings (a refused name, a folder that cannot be used).
    std::function<void(const std::string &)> warn;
    // Standard output, for handles 1 and 2.
    std::function<void(const char *, size_t)> output;
    // Called between a name's lookup and the open of its file, with the
    // directory's descriptor and the entry's name: where a test swaps the
    // file for a symbolic link, as another process could meanwhile.
    std::function<void(int dir, const std::string &leaf)> before_open;

    uint16_t create(const char *name, uint16_t attributes, uint16_t &handle);
    uint16_t open(const char *name, uint8_t mode, uint16_t &handle);
    uint16_t read(uint16_t handle, void *buffer, uint16_t count, uint16_t &done);
    uint16_t write(uint16_t handle, const void *buffer, uint16_t count, uint16_t &done);
    uint16_t seek(uint16_t handle, int32_t offset, uint8_t origin, uint32_t &position);
    uint16_t close(uint16_t handle);
    uint16_t remove(const char *name);
    void close_all();

    // The files' section of the state file: each open handle's name as the
    // program gave it, access, position and size (not the host's folder,
    // so that the same run in another folder gives the same file).
    void describe(StateText &t) const;

  private:
    enum class Device : uint8_t { None, Nul, Con, Absent };
    struct File {
        int fd = -1;                   // a file's; -1 for a device
        uint8_t mode = 0;              // 0 read, 1 write, 2 both
        Device device = Device::None;  // NUL or CON: a device's handle
        uint32_t before = 0;           // the pointer lies this far before the start
        std::string name;              // as the program gave it
        bool used() const { return fd >= 0 || device != Device::None; }
    };
    // Opens the directory that holds the last component of name into *dir
    // and puts that component, as found in the directory or else in upper
    // case, into leaf; DOS_OK or the code to return.
    // A device name (CON, NUL.DAT, ...) as the last component sets device
    // and gives no directory.
    uint16_t resolve(const char *name, int *dir, std::string &leaf, Device &device);
    // access denied, with a warning (once) naming why and the folder
    uint16_t refuse(const char *name, const char *why, bool outside = true);
    void warn_once(const std::string &text);
    uint16_t device_handle(const char *name, Device device, uint8_t mode, uint16_t &handle);
    int folder_fd();
    uint16_t take_handle(const File &file, uint16_t &handle);
    bool full() const;

    std::string folder_path_;
    bool create_folder_ = false;
    int folder_fd_ = -1;
    File files_[handles];
    std::set<std::string> warned_;
};

} // namespace sim

#endif
