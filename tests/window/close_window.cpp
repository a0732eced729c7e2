// close-window WINDOW: asks an X client to close its window the way a
// window manager's close button does, with a WM_DELETE_WINDOW message of
// the WM_PROTOCOLS kind. Exit status 1 when the display or the window
// cannot be reached, or the window does not take the message.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

namespace {

bool failed = false;

int note_error(Display *, XErrorEvent *e) {
    failed = true;
    std::fprintf(stderr, "close-window: X error %d\n", e->error_code);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: close-window WINDOW-ID\n");
        return 2;
    }
    char *end = nullptr;
    unsigned long id = std::strtoul(argv[1], &end, 0);
    if (!*argv[1] || *end) {
        std::fprintf(stderr, "close-window: not a window id: %s\n", argv[1]);
        return 2;
    }
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "close-window: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(note_error);
    Window window = static_cast<Window>(id);
    Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    Atom delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);

    // only a window that says it understands the message gets it
    Atom *have = nullptr;
    int count = 0;
    bool takes = false;
    if (XGetWMProtocols(display, window, &have, &count)) {
        for (int k = 0; k < count; k++)
            takes = takes || have[k] == delete_window;
        XFree(have);
    }
    if (!takes) {
        std::fprintf(stderr, "close-window: window %s does not take WM_DELETE_WINDOW\n", argv[1]);
        XCloseDisplay(display);
        return 1;
    }
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = protocols;
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(delete_window);
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &e);
    XSync(display, False);
    XCloseDisplay(display);
    return failed ? 1 : 0;
}
