#include "graphics/modex.h"

#include "platform/pc.h"

// The line's working values, in the order the set-up fills them.
int16_t deltax, revx, deltay, revy, minorpos, majorpos, majorend, errmag, errneg, errinc, errdec,
    samedir;

namespace {

// The walk's state: the error as magnitude and sign (errmag, errneg), the
// pixel's plane as the Map Mask word and its offset as the row's and the
// column's parts, each moved on by the step instead of computed anew.
struct Walk {
    int16_t mag;
    int16_t neg;
    uint16_t plane;   // (1 << (x & 3)) << 8 | SEQ_MAP_MASK
    uint16_t column;  // (uint16_t)x >> 2
    uint16_t row;     // (uint16_t)y * 80 + page
};

// Error update after a pixel with a minor step: the error falls by errdec.
inline void stepped(Walk &w, int16_t dec) {
    if (w.mag < dec) {
        w.mag = static_cast<int16_t>(dec - w.mag);
        w.neg = 1;
    } else {
        w.mag = static_cast<int16_t>(w.mag - dec);
    }
}

// Error update after a pixel without a minor step: the error rises by errinc.
inline void held(Walk &w, int16_t inc) {
    if (w.mag < inc) {
        w.mag = static_cast<int16_t>(inc - w.mag);
        w.neg = 0;
    } else {
        w.mag = static_cast<int16_t>(w.mag - inc);
    }
}

uint16_t planeword(int16_t x) { return static_cast<uint16_t>((1u << (x & 3)) << 8 | SEQ_MAP_MASK); }
uint16_t columnof(int16_t x) { return static_cast<uint16_t>(static_cast<uint16_t>(x) >> 2); }

// Pixels majorpos..majorend along x, y moving by ystep (+1 or -1) where
// the error says; down (ystep -1) steps only on an error above zero.
// xputpix's accesses for each pixel.
template <int16_t ystep>
void walkx(uint16_t page, uint8_t c) {
    int16_t x = majorpos, y = minorpos;
    Walk w = {errmag, errneg, planeword(x), columnof(x), static_cast<uint16_t>(static_cast<uint16_t>(y) * 80u + page)};
    constexpr uint16_t rowstep = static_cast<uint16_t>(ystep * 80);
    int16_t dec = errdec, inc = errinc;
    for (uint16_t n = static_cast<uint16_t>(majorend - x + 1); n != 0; n--) {
        outport(SEQ_INDEX, w.plane);
        pokeb(VIDEO_SEG, static_cast<uint16_t>(w.row + w.column), c);
        x++;
        w.plane = static_cast<uint16_t>(w.plane + (w.plane & 0xFF00));  // the next plane
        if (w.plane >= 0x1000) {
            w.plane = planeword(x);
            w.column = columnof(x);
        }
        if (w.neg == 0 && (ystep > 0 || w.mag != 0)) {
            y = static_cast<int16_t>(y + ystep);
            w.row = static_cast<uint16_t>(w.row + rowstep);
            stepped(w, dec);
        } else {
            held(w, inc);
        }
    }
    majorpos = x;
    minorpos = y;
    errmag = w.mag;
    errneg = w.neg;
}

// Pixels majorpos..majorend along y, x moving by xstep where the error
// says, as walkx.
template <int16_t xstep>
void walky(uint16_t page, uint8_t c) {
    int16_t y = majorpos, x = minorpos;
    Walk w = {errmag, errneg, planeword(x), columnof(x), static_cast<uint16_t>(static_cast<uint16_t>(y) * 80u + page)};
    int16_t dec = errdec, inc = errinc;
    for (uint16_t n = static_cast<uint16_t>(majorend - y + 1); n != 0; n--) {
        outport(SEQ_INDEX, w.plane);
        pokeb(VIDEO_SEG, static_cast<uint16_t>(w.row + w.column), c);
        y++;
        w.row = static_cast<uint16_t>(w.row + 80);
        if (w.neg == 0 && (xstep > 0 || w.mag != 0)) {
            x = static_cast<int16_t>(x + xstep);
            w.plane = planeword(x);
            w.column = columnof(x);
            stepped(w, dec);
        } else {
            held(w, inc);
        }
    }
    majorpos = y;
    minorpos = x;
    errmag = w.mag;
    errneg = w.neg;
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
