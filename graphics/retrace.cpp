#include "graphics/modexplus.h"

#include "platform/pc.h"

void xwaitretrace() {
    while (inportb(INPUT_STATUS_1) & IS1_VERTICAL_RETRACE) {
    }  // a retrace under way: its end first
    while (!(inportb(INPUT_STATUS_1) & IS1_VERTICAL_RETRACE)) {
    }
}
