// What compiled C++ calls without being asked: the memory routines (for
// structure copies and zeroed locals), as string instructions in the
// program's segment, and the registration of static destructors, which
// never run since the process ends through DOS.
#include <stddef.h>
#include <stdint.h>

extern "C" {

void *memset(void *dst, int value, size_t n) {
    void *d = dst;
    asm volatile("rep stosb" : "+D"(d), "+c"(n) : "a"(value) : "memory");
    return dst;
}

void *memcpy(void *dst, const void *src, size_t n) {
    void *d = dst;
    asm volatile("rep movsb" : "+D"(d), "+S"(src), "+c"(n) : : "memory");
    return dst;
}

void *memmove(void *dst, const void *src, size_t n) {
    if (reinterpret_cast<uintptr_t>(dst) <= reinterpret_cast<uintptr_t>(src))
        return memcpy(dst, src, n);
    // overlapping from below: copy downwards from the last byte
    void *d = static_cast<char *>(dst) + n - 1;
    const void *s = static_cast<const char *>(src) + n - 1;
    asm volatile("std\n\t"
                 "rep movsb\n\t"
                 "cld"
                 : "+D"(d), "+S"(s), "+c"(n)
                 :
                 : "memory");
    return dst;
}

int memcmp(const void *a, const void *b, size_t n) {
    const unsigned char *p = static_cast<const unsigned char *>(a);
    const unsigned char *q = static_cast<const unsigned char *>(b);
    for (; n > 0; n--, p++, q++) {
        if (*p != *q)
            return *p < *q ? -1 : 1;
    }
    return 0;
}

void *__dso_handle;

int __cxa_atexit(void (*)(void *), void *, void *) { return 0; }
}
