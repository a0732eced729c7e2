// A file that appears whole or not at all. Its bytes go to PATH.part,
// which commit() renames to PATH once every write and the close have
// succeeded; when anything fails, when the writer gives up (discard(), the
// destructor) and when a signal ends the process (signals.h), PATH.part
// is removed. Every file the runner writes is written through one.
//
// Messages name the file and what it holds:
// "PATH.part: cannot write PNG: No space left on device".
#ifndef HOSTIO_ATOMIC_FILE_H
#define HOSTIO_ATOMIC_FILE_H

#include "hostio/signals.h"

#include <stddef.h>
#include <cstdio>
#include <string>

namespace hostio {

class AtomicFile {
  public:
    AtomicFile() = default;
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;
    ~AtomicFile() { discard(); }

    // Creates PATH.part for writing; what names its contents in messages.
    bool open(const std::string &path, const std::string &what, std::string &error);
    std::FILE *stream() const { return file_; }
    bool is_open() const { return file_ != nullptr; }
    const std::string &part() const { return part_; }

    // Writes size bytes; a failure is kept and reported by commit().
    bool write(const void *data, size_t size);
    // A write that failed elsewhere (an encoder's own output callback):
    // errno e, EIO when it gives none. The first one is kept.
    void failed(int e);
    int write_errno() const { return errno_; }

    // Flushes and closes the file and renames it to PATH. If a write, the
    // close or the rename failed, or the caller's encoder did (encoder_error
    // not empty, said when no write failed), the file is removed and error
    // says why.
    bool commit(std::string &error, const std::string &encoder_error = "");
    // Closes and removes the unfinished file.
    void discard();

  private:
    std::string failure(const std::string &name, const std::string &why) const;

    std::string path_, part_, what_;
    std::FILE *file_ = nullptr;
    int errno_ = 0;
    bool created_ = false;  // PATH.part exists and is ours to remove
    Unfinished hold_;  // PATH.part, removed on a signal
};

} // namespace hostio

#endif
