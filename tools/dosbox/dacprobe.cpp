// Shows every 6-bit DAC level: four bands of 64 columns, 5 pixels wide
// and 60 rows high, level v in column v; the bands are grey, red, green
// and blue, palette entries v, 64 + v, 128 + v and 192 + v. The picture
// stays for three seconds.
#include "graphics/modex.h"

#include "platform/pc.h"

int main() {
    setmodex();
    for (uint16_t v = 0; v < 64; v++) {
        chgcolor(v, v, v, v);
        chgcolor(64 + v, v, 0, 0);
        chgcolor(128 + v, 0, v, 0);
        chgcolor(192 + v, 0, 0, v);
    }
    for (int16_t band = 0; band < 4; band++) {
        for (int16_t v = 0; v < 64; v++) {
            xbar(static_cast<int16_t>(5 * v), static_cast<int16_t>(60 * band), static_cast<int16_t>(5 * v + 5),
                 static_cast<int16_t>(60 * band + 60), 0, static_cast<uint16_t>(64 * band + v));
        }
    }
    for (int k = 0; k < 30; k++)
        delay(100);
    settext();
    return 0;
}
