#include "graphics/modexplus.h"
#include "graphics/muldiv.h"

namespace {

// xline's walk in closed form: from the end with the smaller major
// coordinate, major delta major, minor delta minor (minor <= major), the
// minor coordinate growing when samedir is set. Pixel k (0 first) lies at
// majorstart + k and minorstart +- steps(k), where steps(k) is minor x k /
// major rounded: halves down, except in the same-direction walk, whose
// error term of zero steps when the pixel before it stepped. With
// major > 2 minor a zero always follows a pixel without a step, with
// major < 2 minor always one with a step; with major = 2 minor zeros come
// at every other pixel and take the step at every other one of them.
struct Walk {
    uint16_t major, minor;
    bool samedir;

    // Whether the remainder r of minor x k / major rounds up.
    bool roundsup(uint16_t r, uint16_t k) const {
        uint16_t rest = static_cast<uint16_t>(major - r);  // 2r against major: r against rest
        uint16_t other = static_cast<uint16_t>(major - minor);
        if (!samedir || other > minor)
            return r > rest;
        if (other < minor)
            return r >= rest;
        return r > rest || (r == rest && (k & 3) == 1);
    }

    uint16_t steps(uint16_t k) const {
        if (minor == 0)
            return 0;
        uint16_t r;
        uint16_t q = muldiv(minor, k, major, &r);
        return static_cast<uint16_t>(q + roundsup(r, k));
    }

    // The first k in 0..major with steps(k) >= t (t <= minor).
    uint16_t first(uint16_t t) const {
        uint16_t lo = 0, hi = major;
        while (lo < hi) {
            uint16_t mid = static_cast<uint16_t>(lo + ((hi - lo) >> 1));
            if (steps(mid) >= t)
                hi = mid;
            else
                lo = static_cast<uint16_t>(mid + 1);
        }
        return lo;
    }
};

// The values of 0..limit that v + d takes with lo <= v + d < hi, as the
// counts from and to of d, for a coordinate v that grows with d (up) or
// falls (!up). Returns false when there are none.
bool visible(int16_t v, bool up, int16_t lo, int16_t hi, uint16_t limit, uint16_t *from, uint16_t *to) {
    if (hi <= lo)
        return false;
    int16_t last = static_cast<int16_t>(hi - 1);
    uint16_t a, b;
    if (up) {
        if (last < v)
            return false;
        a = lo > v ? static_cast<uint16_t>(lo - v) : 0;
        b = static_cast<uint16_t>(last - v);
    } else {
        if (v < lo)
            return false;
        a = v > last ? static_cast<uint16_t>(v - last) : 0;
        b = static_cast<uint16_t>(v - lo);
    }
    if (b > limit)
        b = limit;
    if (a > b)
        return false;
    *from = a;
    *to = b;
    return true;
}

} // namespace

void xclipline(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t page, uint16_t color) {
    bool backx = x1 > x2, backy = y1 > y2;
    uint16_t dxabs = static_cast<uint16_t>(backx ? x1 - x2 : x2 - x1);
    uint16_t dyabs = static_cast<uint16_t>(backy ? y1 - y2 : y2 - y1);
    bool xmajor = dxabs > dyabs;
    Walk w;
    w.major = xmajor ? dxabs : dyabs;
    w.minor = xmajor ? dyabs : dxabs;
    w.samedir = (x1 < x2) != backy;
    bool fromfirst = w.major != 0 && !(xmajor ? backx : backy);
    int16_t sx = fromfirst ? x1 : x2, sy = fromfirst ? y1 : y2;
    int16_t majorstart = xmajor ? sx : sy, minorstart = xmajor ? sy : sx;
    int16_t majorlast = xmajor ? (fromfirst ? x2 : x1) : (fromfirst ? y2 : y1);
    if (majorlast == INT16_MAX)
        return;  // xline draws no such line

    // the pixels inside along each axis, as counts of pixels and of steps
    uint16_t k0, k1, t0, t1;
    if (!visible(majorstart, true, xmajor ? xclipx1 : xclipy1, xmajor ? xclipx2 : xclipy2, w.major, &k0, &k1) ||
        !visible(minorstart, w.samedir, xmajor ? xclipy1 : xclipx1, xmajor ? xclipy2 : xclipx2, w.minor, &t0, &t1))
        return;
    if (w.minor != 0) {
        uint16_t ka = w.first(t0);
        uint16_t kb = t1 == w.minor ? w.major : static_cast<uint16_t>(w.first(static_cast<uint16_t>(t1 + 1)) - 1);
        if (ka > k0)
            k0 = ka;
        if (kb < k1)
            k1 = kb;
        if (k0 > k1)
            return;
    }

    uint16_t r = 0, q = w.minor != 0 ? muldiv(w.minor, k0, w.major, &r) : 0;
    uint16_t other = static_cast<uint16_t>(w.major - w.minor);
    for (uint16_t k = k0;; k++) {
        uint16_t m = static_cast<uint16_t>(q + (w.minor != 0 && w.roundsup(r, k)));
        int16_t mj = static_cast<int16_t>(majorstart + k);
        int16_t mn = static_cast<int16_t>(w.samedir ? minorstart + m : minorstart - m);
        if (xmajor)
            xputpix(mj, mn, page, color);
        else
            xputpix(mn, mj, page, color);
        if (k == k1)
            break;
        if (r >= other) {  // minor x (k + 1) / major: the remainder passes major
            r = static_cast<uint16_t>(r - other);
            q++;
        } else {
            r = static_cast<uint16_t>(r + w.minor);
        }
    }
}
