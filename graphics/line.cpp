#include "graphics/modex.h"

// The line's working values, in the order the set-up fills them.
int16_t deltax, revx, deltay, revy, minorpos, majorpos, majorend, errmag, errneg, errinc, errdec,
    samedir;

// Error update after a pixel with a minor step: the error falls by errdec.
static inline void stepped() {
    if (errmag < errdec) {
        errmag = static_cast<int16_t>(errdec - errmag);
        errneg = 1;
    } else {
        errmag = static_cast<int16_t>(errmag - errdec);
    }
}

// Error update after a pixel without a minor step: the error rises by errinc.
static inline void held() {
    if (errmag < errinc) {
        errmag = static_cast<int16_t>(errinc - errmag);
        errneg = 0;
    } else {
        errmag = static_cast<int16_t>(errmag - errinc);
    }
}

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

    if (xmajor && samedir) {
        while (majorpos <= majorend) {
            xputpix(majorpos, minorpos, page, color);
            majorpos++;
            if (errneg == 0) {
                minorpos++;
                stepped();
            } else {
                held();
            }
        }
    } else if (xmajor) {
        while (majorpos <= majorend) {
            xputpix(majorpos, minorpos, page, color);
            majorpos++;
            if (errneg == 0 && errmag != 0) {
                minorpos--;
                stepped();
            } else {
                held();
            }
        }
    } else if (samedir) {
        while (majorpos <= majorend) {
            xputpix(minorpos, majorpos, page, color);
            majorpos++;
            if (errneg == 0) {
                minorpos++;
                stepped();
            } else {
                held();
            }
        }
    } else {
        while (majorpos <= majorend) {
            xputpix(minorpos, majorpos, page, color);
            majorpos++;
            if (errneg == 0 && errmag != 0) {
                minorpos--;
                stepped();
            } else {
                held();
            }
        }
    }
}
