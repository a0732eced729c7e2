/*
 * Gives code outside the mouse library a view of its globals and a way to start it afresh. The
 * globals are copied one by one into a struct, or read directly for the cursor flag alone. A
 * constructor that runs at program start keeps a copy of the shape table, from which the reset
 * later restores it.
 */
#include "mouse/library_state.h"

#include "mouse/state.h"

#include <cstring>

namespace {

// The shape table as the program starts with it (user slots empty).
struct InitialShapes {
    CursShape shapes[12];
    InitialShapes() { std::memcpy(shapes, cursshapes, sizeof shapes); }
};
// The table in mouse/state.cpp has a constant initializer, so it is already filled when this
// constructor runs, whatever the order of the source files.
const InitialShapes initial_shapes;

} // namespace

MouseLibraryState mouse_library_state() {
    MouseLibraryState s;
    s.shape = cursshape;
    // The pointer's distance from the table's start, in records: &cursshapes[9] gives 9, a null
    // pointer -1.
    s.shape_number = s.shape && s.shape >= cursshapes && s.shape < cursshapes + 12
                         ? static_cast<int>(s.shape - cursshapes)
                         : -1;
    s.hotx = hotx;
    s.hoty = hoty;
    s.cursshown = cursshown;
    s.saveofs = saveofs;
    s.visrows = visrows;
    s.maxrows = maxrows;
    s.savecols = savecols;
    s.mreported = mreported;
    return s;
}

const void *const *mouse_library_routines(size_t &n) {
    // Static, so the returned pointer stays valid. A routine added to the library must be entered
    // here by hand.
    static const void *const routines[] = {
        reinterpret_cast<const void *>(&minitialize),     reinterpret_cast<const void *>(&muninitialize),
        reinterpret_cast<const void *>(&setmpos),         reinterpret_cast<const void *>(&setmlimits),
        reinterpret_cast<const void *>(&mshowcursor),     reinterpret_cast<const void *>(&mhidecursor),
        reinterpret_cast<const void *>(&MCursorDisplay),  reinterpret_cast<const void *>(&setcursshape),
        reinterpret_cast<const void *>(&mnonepressed),    reinterpret_cast<const void *>(&mleftpressed),
        reinterpret_cast<const void *>(&mrightpressed),   reinterpret_cast<const void *>(&mbothpressed),
        reinterpret_cast<const void *>(&mcenterpressed),  reinterpret_cast<const void *>(&mcenterleftpressed),
        reinterpret_cast<const void *>(&mcenterrightpressed), reinterpret_cast<const void *>(&mallpressed),
        reinterpret_cast<const void *>(&mousedriver),     reinterpret_cast<const void *>(&selectshape),
        reinterpret_cast<const void *>(&mreadpos),        reinterpret_cast<const void *>(&mpresses),
        reinterpret_cast<const void *>(&mreleases),
    };
    n = sizeof routines / sizeof routines[0];
    return routines;
}

bool mouse_cursor_shown() { return cursshown != 0; }

void reset_mouse_library() {
    std::memcpy(cursshapes, initial_shapes.shapes, sizeof cursshapes);
    mousex = 0;
    mousey = 0;
    mousekey = 0;
    // From here muninitialize() returns at once, so an installed event handler has to be removed
    // before the reset.
    mpresent = 0;
    mreported = 0;
    cursshape = nullptr;
    hotx = 0;
    hoty = 0;
    cursshown = 0;
    saveofs = 0;
    visrows = 0;
    maxrows = 0;
    savecols = 0;
}
