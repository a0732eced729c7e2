/*
 * Passes a file's bytes through stdio unchanged, on a handle that gzopen allocates and gzclose
 * frees.
 */
#include "zlib.h"

#include <cstdio>

struct modex_gzfile {
    std::FILE *f;
    bool first = true;
};

gzFile gzopen(const char *path, const char *mode) {
    std::FILE *f = std::fopen(path, mode);
    return f ? new modex_gzfile{f} : nullptr;
}

int gzread(gzFile file, void *buf, unsigned len) {
    size_t n = std::fread(buf, 1, len, file->f);
    if (std::ferror(file->f))
        return -1;
    const unsigned char *b = static_cast<const unsigned char *>(buf);
    if (file->first && n >= 2 && b[0] == 0x1F && b[1] == 0x8B)
        return -1;  // gzip data: not decompressed here
    // Later reads may start with 1F 8B as plain data.
    file->first = false;
    return static_cast<int>(n);
}

int gzclose(gzFile file) {
    int r = std::fclose(file->f);
    // fclose ends the stream even when it fails, so the handle goes either way.
    delete file;
    return r == 0 ? 0 : -1;
}
