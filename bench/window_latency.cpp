// window-latency WINDOW-ID [MOVES]: how long a pointer move over the
// runner's window takes to show as the cursor at the new place. Warps the
// pointer into the window at alternating places and times, for each move,
// until the pixels at the new place change (read back from the server
// every 0.2 ms); prints each and the median in milliseconds. The window's
// program must show the mouse cursor (modex-demo after its fade).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The w x h pixels at (x, y) of the window, as the server holds them.
std::vector<unsigned long> grab(Display *d, Window win, int x, int y, int w, int h) {
    std::vector<unsigned long> px;
    XImage *im = XGetImage(d, win, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (!im)
        return px;
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++)
            px.push_back(XGetPixel(im, i, j));
    XDestroyImage(im);
    return px;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: window-latency WINDOW-ID [MOVES]\n");
        return 2;
    }
    Window win = std::strtoul(argv[1], nullptr, 0);
    int moves = argc > 2 ? std::atoi(argv[2]) : 40;
    Display *d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "window-latency: cannot open the display\n");
        return 1;
    }
    XWindowAttributes wa;
    if (!XGetWindowAttributes(d, win, &wa)) {
        std::fprintf(stderr, "window-latency: no window %s\n", argv[1]);
        return 1;
    }
    std::vector<double> ms;
    for (int k = 0; k < moves; k++) {
        // places a third and two thirds across, alternately, a little lower each time
        int x = wa.width * (k % 2 ? 2 : 1) / 3, y = wa.height / 4 + (k * 7) % (wa.height / 2);
        std::vector<unsigned long> before = grab(d, win, x, y, 12, 12);
        XWarpPointer(d, None, win, 0, 0, 0, 0, x, y);
        XFlush(d);
        Clock::time_point t0 = Clock::now();
        bool seen = false;
        while (Clock::now() - t0 < std::chrono::seconds(1)) {
            if (grab(d, win, x, y, 12, 12) != before) {
                seen = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        double t = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (!seen) {
            std::fprintf(stderr, "window-latency: move %d not shown within 1 s\n", k);
            return 1;
        }
        ms.push_back(t);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));  // the program settles between moves
    }
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    std::printf("window latency: %d moves, median %.1f ms, from %.1f to %.1f ms\n", moves, sorted[sorted.size() / 2],
                sorted.front(), sorted.back());
    return 0;
}
