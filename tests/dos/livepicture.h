// The picture MOUSELIV.COM shows the cursor over, drawn the same way by
// the program in DOSBox and by dos-cursor-frame on the virtual PC: a grid
// of cells in 200 colours, a diagonal and a line of text in the virtual
// PC's font. No pixel has the cursor's colour.
#ifndef TESTS_DOS_LIVEPICTURE_H
#define TESTS_DOS_LIVEPICTURE_H

#include "graphics/modex.h"
#include "tests/dos/dump.h"

#include <stdint.h>

namespace live {

constexpr int16_t START_X = 160, START_Y = 120;  // where minitialize puts the pointer
constexpr uint16_t CURSOR_COLOR = 15;

inline const uint8_t simfont[2048] = {
#include "simfont.inc"
};

inline void picture() {
    dump::usefont(simfont);
    for (int16_t row = 0; row < 15; row++)
        for (int16_t col = 0; col < 20; col++)
            xbar(static_cast<int16_t>(16 * col), static_cast<int16_t>(16 * row), static_cast<int16_t>(16 * col + 16),
                 static_cast<int16_t>(16 * row + 16), 0, static_cast<uint16_t>(32 + (7 * col + 13 * row) % 200));
    xline(0, 0, 319, 239, 0, 4);
    textxy(88, 116, "Mouse cursor test", 17, 0, 0);
}

} // namespace live

#endif
