/*
 * Collects the outcome of many writes into one answer. The first errno is kept while later writes
 * go on, so a caller may check once, at commit. open, commit and the destructor all clean up
 * through discard, which may be called repeatedly and lets one object be opened again.
 */
#include "hostio/atomic_file.h"

#include "hostio/message.h"

#include <cerrno>

namespace hostio {

std::string AtomicFile::failure(const std::string &name, const std::string &why) const {
    return shown_path(name) + ": cannot write " + what_ + ": " + why;
}

bool AtomicFile::open(const std::string &path, const std::string &what, std::string &error) {
    discard();
    path_ = path;
    part_ = path + ".part";
    what_ = what;
    errno_ = 0;
    // Held before the file exists: a signal just after fopen would otherwise leave the part file
    // behind.
    hold_.hold(Unfinished::File, part_);
    file_ = std::fopen(part_.c_str(), "wb");
    if (!file_) {
        error = failure(part_, reason(errno));
        hold_.release();
        return false;
    }
    created_ = true;
    return true;
}

bool AtomicFile::write(const void *data, size_t size) {
    if (!file_)
        return false;
    if (std::fwrite(data, 1, size, file_) == size)
        return true;
    failed(errno);
    return false;
}

void AtomicFile::failed(int e) {
    if (!errno_)
        errno_ = e ? e : EIO;
}

bool AtomicFile::commit(std::string &error, const std::string &encoder_error) {
    if (!file_) {
        error = failure(part_, "not open");
        return false;
    }
    if (std::fflush(file_) != 0)
        failed(errno);
    if (std::ferror(file_))
        failed(EIO);
    // The close can fail too. file_ is cleared even then, since discard would otherwise close the
    // stream a second time.
    if (std::fclose(file_) != 0)
        failed(errno);
    file_ = nullptr;
    if (errno_ || !encoder_error.empty()) {
        error = failure(part_, errno_ ? reason(errno_) : encoder_error);
        discard();
        return false;
    }
    if (std::rename(part_.c_str(), path_.c_str()) != 0) {
        error = failure(path_, reason(errno));
        discard();
        return false;
    }
    created_ = false;
    hold_.release();
    return true;
}

void AtomicFile::discard() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    // A part file that fopen could not open is not removed, because created_ is set only after
    // success.
    if (created_)
        std::remove(part_.c_str());
    created_ = false;
    hold_.release();
}

} // namespace hostio
