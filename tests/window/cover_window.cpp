// cover-window WINDOW: lays a window of one colour (magenta) over the
// given one, waits until the server has drawn it, and takes it away
// again, so that the window below is exposed as when a window that covered
// it is moved or closed. Exit status 1 when the display or the window
// cannot be reached or the cover is not shown within 10 s.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <unistd.h>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: cover-window WINDOW-ID\n");
        return 2;
    }
    char *end = nullptr;
    unsigned long id = std::strtoul(argv[1], &end, 0);
    if (!*argv[1] || *end) {
        std::fprintf(stderr, "cover-window: not a window id: %s\n", argv[1]);
        return 2;
    }
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "cover-window: cannot open the display\n");
        return 1;
    }
    Window target = static_cast<Window>(id), child;
    XWindowAttributes at;
    int x = 0, y = 0;
    if (!XGetWindowAttributes(display, target, &at) ||
        !XTranslateCoordinates(display, target, at.root, 0, 0, &x, &y, &child)) {
        std::fprintf(stderr, "cover-window: no window %s\n", argv[1]);
        return 1;
    }
    XColor magenta, exact;
    XAllocNamedColor(display, DefaultColormap(display, DefaultScreen(display)), "magenta", &magenta, &exact);
    XSetWindowAttributes sa = {};
    sa.override_redirect = True;  // no window manager moves it
    sa.background_pixel = magenta.pixel;
    sa.event_mask = ExposureMask;
    Window cover = XCreateWindow(display, at.root, x, y, static_cast<unsigned>(at.width),
                                 static_cast<unsigned>(at.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                 CWOverrideRedirect | CWBackPixel | CWEventMask, &sa);
    XMapRaised(display, cover);
    XSync(display, False);
    // shown once the server asks it to draw itself
    time_t deadline = std::time(nullptr) + 10;
    bool shown = false;
    while (!shown && std::time(nullptr) < deadline) {
        XEvent e;
        if (XCheckWindowEvent(display, cover, ExposureMask, &e))
            shown = true;
        else
            usleep(1000);
    }
    XDestroyWindow(display, cover);
    XSync(display, False);
    XCloseDisplay(display);
    if (!shown) {
        std::fprintf(stderr, "cover-window: the cover was not shown within 10 s\n");
        return 1;
    }
    return 0;
}
