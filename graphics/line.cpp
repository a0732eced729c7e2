#include "graphics/modex.h"

#include "platform/pc.h"

// The line's working values, in the order the set-up fills them.
int16_t deltax, revx, deltay, revy, minorpos, majorpos, majorend, errmag, errneg, errinc, errdec,
    samedir;

namespace {

// Error update after a pixel with a minor step: the error falls by errdec.
inline void stepped(int16_t &mag, int16_t &neg, int16_t dec) {
    if (mag < dec) {
        mag = static_cast<int16_t>(dec - mag);
        neg = 1;
    } else {
        mag = static_cast<int16_t>(mag - dec);
    }
}

// Error update after a pixel without a minor step: the error rises by errinc.
inline void held(int16_t &mag, int16_t &neg, int16_t inc) {
    if (mag < inc) {
        mag = static_cast<int16_t>(inc - mag);
        neg = 0;
    } else {
        mag = static_cast<int16_t>(mag - inc);
    }
}

// xputpix's Map Mask word for column x.
uint16_t planeword(int16_t x) { return static_cast<uint16_t>((1u << (x & 3)) << 8 | SEQ_MAP_MASK); }

// The walk keeps the pixel's Map Mask word and offset and moves them on
// with each step instead of computing them anew. A step right from plane
// 3 is to the next byte, except from column -1 to 0, where the byte
// column ((uint16_t)x >> 2) goes from 0x3FFF to 0; a step left likewise.
inline void right(uint16_t &plane, uint16_t &off, int16_t x) {
    plane = static_cast<uint16_t>((plane << 1) - SEQ_MAP_MASK);  // the next plane, the index kept
    if (plane >= 0x1000) {
        plane = 0x0100 | SEQ_MAP_MASK;
        off = static_cast<uint16_t>(off + (x == 0 ? 0xC001 : 1));
    }
}

inline void left(uint16_t &plane, uint16_t &off, int16_t x) {
    plane = static_cast<uint16_t>((plane >> 1 & 0xFF00) | SEQ_MAP_MASK);
    if (plane < 0x0100) {
        plane = 0x0800 | SEQ_MAP_MASK;
        off = static_cast<uint16_t>(off - (x == -1 ? 0xC001 : 1));
    }
}

// Pixels majorpos..majorend (at least one) along x, y moving by ystep
// (+1 or -1) where the error says; down steps only on an error above
// zero. xputpix's accesses for each pixel; the working values as the
// walk leaves them. The byte columns that the line crosses whole are
// walked four pixels at a time, each with its plane's word as a constant.
template <int16_t ystep>
void walkx(uint16_t page, uint8_t c) {
    int16_t x = majorpos, y = minorpos, stop = static_cast<int16_t>(majorend + 1);
    int16_t mag = errmag, neg = errneg;
    uint16_t off = pixoffset(x, y, page);
    // one pixel in the Map Mask word plane, then the error's step
    auto pixel = [&](uint16_t plane) {
        outport(SEQ_INDEX, plane);
        pokeb(VIDEO_SEG, off, c);
        if (neg == 0 && (ystep > 0 || mag != 0)) {
            y = static_cast<int16_t>(y + ystep);
            off = static_cast<uint16_t>(off + static_cast<uint16_t>(ystep * 80));
            stepped(mag, neg, errdec);
        } else {
            held(mag, neg, errinc);
        }
    };
    // to the first byte column boundary, or the end
    uint16_t plane = planeword(x);
    while ((x & 3) != 0) {
        pixel(plane);
        x++;
        right(plane, off, x);
        if (x == stop)
            goto done;
    }
    // whole byte columns: x & 3 == 0, plane 0
    for (uint16_t groups = static_cast<uint16_t>(static_cast<uint16_t>(stop - x) >> 2); groups != 0; groups--) {
        pixel(0x0100 | SEQ_MAP_MASK);
        pixel(0x0200 | SEQ_MAP_MASK);
        pixel(0x0400 | SEQ_MAP_MASK);
        pixel(0x0800 | SEQ_MAP_MASK);
        x = static_cast<int16_t>(x + 4);
        off = static_cast<uint16_t>(off + (x == 0 ? 0xC001 : 1));
    }
    // the rest, in plane 0 on
    plane = 0x0100 | SEQ_MAP_MASK;
    while (x != stop) {
        pixel(plane);
        x++;
        right(plane, off, x);
    }
done:
    majorpos = x;
    minorpos = y;
    errmag = mag;
    errneg = neg;
}

// Pixels majorpos..majorend along y, x moving by xstep where the error
// says, as walkx.
template <int16_t xstep>
void walky(uint16_t page, uint8_t c) {
    int16_t y = majorpos, x = minorpos, stop = static_cast<int16_t>(majorend + 1);
    int16_t mag = errmag, neg = errneg;
    uint16_t plane = planeword(x);
    uint16_t off = pixoffset(x, y, page);
    do {
        outport(SEQ_INDEX, plane);
        pokeb(VIDEO_SEG, off, c);
        y++;
        off = static_cast<uint16_t>(off + 80);
        if (neg == 0 && (xstep > 0 || mag != 0)) {
            x = static_cast<int16_t>(x + xstep);
            if (xstep > 0)
                right(plane, off, x);
            else
                left(plane, off, x);
            stepped(mag, neg, errdec);
        } else {
            held(mag, neg, errinc);
        }
    } while (y != stop);
    majorpos = y;
    minorpos = x;
    errmag = mag;
    errneg = neg;
}

} // namespace

void xline(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t page, uint16_t color) {
    if (x1 > x2) {
        deltax = static_cast<int16_t>(x1 - x2);
        revx = 1;
    } else {
        deltax = static_cast<int16_t>(x2 - x1);
        revx = 0;
    }
    if (y1 > y2) {
        deltay = static_cast<int16_t>(y1 - y2);
        revy = 1;
    } else {
        deltay = static_cast<int16_t>(y2 - y1);
        revy = 0;
    }
    samedir = revx == 0 && deltax != 0 ? 1 : 0;
    if (revy == 1)
        samedir ^= 1;

    bool xmajor = deltax > deltay;
    int16_t major = xmajor ? deltax : deltay;
    int16_t minor = xmajor ? deltay : deltax;
    int16_t reversed = xmajor ? revx : revy;
    if (major != 0 && reversed == 0) {
        majorpos = xmajor ? x1 : y1;
        minorpos = xmajor ? y1 : x1;
        majorend = xmajor ? x2 : y2;
    } else {
        majorpos = xmajor ? x2 : y2;
        minorpos = xmajor ? y2 : x2;
        majorend = xmajor ? x1 : y1;
    }
    errinc = static_cast<int16_t>(2 * minor);
    if (errinc < major) {
        errmag = static_cast<int16_t>(major - errinc);
        errneg = 1;
    } else {
        errmag = static_cast<int16_t>(errinc - major);
        errneg = 0;
    }
    errdec = static_cast<int16_t>(2 * (major - minor));

    // The walk ends when majorpos passes majorend, which it cannot do at
    // the largest coordinate: such a line is not drawn.
    if (majorend == INT16_MAX)
        return;

    if (majorpos > majorend)
        return;
    uint8_t c = static_cast<uint8_t>(color);
    if (xmajor && samedir)
        walkx<1>(page, c);
    else if (xmajor)
        walkx<-1>(page, c);
    else if (samedir)
        walky<1>(page, c);
    else
        walky<-1>(page, c);
}
