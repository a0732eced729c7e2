/*
 * Assigns the globals that xline and xsetclip change; the clip limits must match clip.cpp's
 * initialisers.
 */
#include "graphics/library_state.h"

#include "graphics/modexplus.h"

void reset_graphics_library() {
    deltax = revx = deltay = revy = minorpos = majorpos = majorend = errmag = errneg = errinc = errdec = samedir = 0;
    xclipx1 = 0;
    xclipy1 = 0;
    xclipx2 = 320;
    xclipy2 = 240;
}
