// The part of zlib's gzip file interface that the virtual PC's font
// loader uses, for the page build, where no zlib is compiled in: the
// page reads only its built-in font, an uncompressed VGA BIOS image, and
// these read a file as zlib does one that is not gzipped. A gzipped file
// is refused as unreadable.
#ifndef MODEX_WEB_ZLIB_H
#define MODEX_WEB_ZLIB_H

typedef struct modex_gzfile *gzFile;

gzFile gzopen(const char *path, const char *mode);
int gzread(gzFile file, void *buf, unsigned len);  // bytes read, 0 at the end, -1 on an error
int gzclose(gzFile file);

#endif
