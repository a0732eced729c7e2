// A small game: a ship at the bottom of a starfield that scrolls down the
// screen, steered with the arrow keys, dodging the rocks that fall at it.
// Every rock that passes scores a point with a blip on the speaker; a hit
// costs one of three ships with a lower, longer tone. Escape ends it at
// any time (after the last ship, Escape or Enter).
//
// The game keeps its own time: channel 0 of the timer runs at 70 Hz and a
// handler of the game's on INT 08h counts the ticks, passing the BIOS its
// own tick at 18.2 Hz (one in every 65,536 input clocks, so the time of day
// stays right) and ending the other interrupts itself. The keys are the
// keyboard library's key-state table; the picture is drawn into the page
// not shown and flipped at the retrace, a step of the game every two ticks
// (35 frames a second). Everything is put back at the end: the timer's
// rate, INT 08h, INT 09h, the speaker, text mode.
#include "graphics/modex.h"
#include "graphics/modexplus.h"
#include "keyboard/keyboard.h"
#include "platform/pc.h"
#include "platform/ports.h"

namespace {

constexpr uint16_t PAGES[2] = {0, 19200};
constexpr uint16_t TICK_COUNT = 17045;  // 1,193,182 / 17,045: 70.0 Hz
constexpr uint16_t TICKS_A_STEP = 2;
constexpr int16_t SHIP_Y = 208, SIZE = 16;
constexpr int ROCKS = 5, STARS = 40;

// --- time: the game's INT 08h ---

FARADDR bios_timer;
volatile uint16_t ticks;
uint32_t clocks;  // input clocks since the BIOS's last tick

void timer_interrupt() {
    ticks = static_cast<uint16_t>(ticks + 1);
    clocks += TICK_COUNT;
    if (clocks >= 65536) {
        clocks -= 65536;
        chainintr(bios_timer);  // the BIOS counts its tick and ends the interrupt
    } else {
        outportb(PIC_COMMAND, PIC_EOI);
    }
}

void channel0(uint16_t count) {
    disable();
    outportb(PIT_CONTROL, PIT_SELECT_CHANNEL0 | PIT_ACCESS_LOW_HIGH | PIT_MODE3);
    outportb(PIT_CHANNEL0, static_cast<uint8_t>(count));
    outportb(PIT_CHANNEL0, static_cast<uint8_t>(count >> 8));
    enable();
}

// Waits until the tick count reaches t.
__attribute__((noinline)) void idle() { asm volatile(""); }
void await(uint16_t t) {
    while (static_cast<int16_t>(ticks - t) < 0)
        idle();
}

// --- sound: a tone until a tick ---

uint16_t sound_until;
bool sounding;

void beep(uint16_t hz, uint16_t length) {
    sound(hz);
    sound_until = static_cast<uint16_t>(ticks + length);
    sounding = true;
}

void sound_step() {
    if (sounding && static_cast<int16_t>(ticks - sound_until) >= 0) {
        nosound();
        sounding = false;
    }
}

// --- pictures ---

uint8_t shippixels[4 * 4 * SIZE], rockpixels[4 * 4 * SIZE];
Bitmap ship = {SIZE, SIZE, shippixels}, rock = {SIZE, SIZE, rockpixels};

void makesprites() {
    uint16_t bw = bitmapbytewidth(SIZE);
    for (int16_t r = 0; r < SIZE; r++)
        for (int16_t c = 0; c < SIZE; c++) {
            int16_t dx = static_cast<int16_t>(2 * c - 15), ax = static_cast<int16_t>(dx < 0 ? -dx : dx);
            // the ship: a wedge pointing up with a cockpit and two flames
            uint8_t s = 0;
            if (ax <= r + 1 && r < 13)
                s = ax < 3 && r > 4 && r < 9 ? 52 : static_cast<uint8_t>(r < 6 ? 15 : 7);
            if (r >= 13 && (ax == 7 || ax == 9))
                s = 42;
            shippixels[(c & 3) * bw * SIZE + r * bw + c / 4] = s;
            // a rock: a rough disc in browns
            int16_t dy = static_cast<int16_t>(2 * r - 15);
            int16_t d2 = static_cast<int16_t>(dx * dx + dy * dy + ((c * 7 + r * 3) % 5) * 12);
            uint8_t k = d2 < 200 ? static_cast<uint8_t>(d2 < 80 ? 114 : 6) : 0;
            rockpixels[(c & 3) * bw * SIZE + r * bw + c / 4] = k;
        }
}

uint16_t seed = 12345;
uint16_t rnd(uint16_t n) {
    seed = static_cast<uint16_t>(seed * 25173u + 13849u);
    return static_cast<uint16_t>((seed >> 4) % n);
}

struct Star {
    int16_t x, y, speed;
    uint8_t colour;
};
Star stars[STARS];

struct Rock {
    int16_t x, y, speed;
};
Rock rocks[ROCKS];

void newrock(Rock &r) {
    r.x = static_cast<int16_t>(rnd(320 - SIZE));
    r.y = static_cast<int16_t>(-SIZE - static_cast<int16_t>(rnd(120)));
    r.speed = static_cast<int16_t>(2 + rnd(3));
}

// The scrolled background: bands of two blues moving down a row a frame,
// and the stars at three speeds over them.
void background(uint16_t page, uint16_t frame) {
    int16_t shift = static_cast<int16_t>(frame % 32);
    for (int16_t y = static_cast<int16_t>(shift - 32); y < 240; y = static_cast<int16_t>(y + 32)) {
        xclipbar(0, y, 320, static_cast<int16_t>(y + 16), page, 176);
        xclipbar(0, static_cast<int16_t>(y + 16), 320, static_cast<int16_t>(y + 32), page, 104);
    }
    for (Star &s : stars)
        xputpix(s.x, s.y, page, s.colour);
}

void number(char *to, uint16_t v, int digits) {
    for (int i = digits - 1; i >= 0; i--, v /= 10)
        to[i] = static_cast<char>('0' + v % 10);
}

void status(uint16_t page, uint16_t score, uint16_t lives) {
    char line[] = "score 0000   ships 0";
    number(line + 6, score, 4);
    line[19] = static_cast<char>('0' + lives);
    xclipbar(0, 0, 320, 11, page, 0);
    textxy(4, 2, line, 40, page, 15);
}

bool overlap(int16_t ax, int16_t ay, int16_t bx, int16_t by) {
    int16_t m = 3;  // the corners of the cells are empty
    return ax + SIZE - m > bx + m && bx + SIZE - m > ax + m && ay + SIZE - m > by + m && by + SIZE - m > ay + m;
}

} // namespace

int main() {
    setmodex();
    makesprites();
    for (Star &s : stars) {
        s.x = static_cast<int16_t>(rnd(320));
        s.y = static_cast<int16_t>(rnd(240));
        s.speed = static_cast<int16_t>(1 + rnd(3));
        s.colour = static_cast<uint8_t>(s.speed == 3 ? 15 : s.speed == 2 ? 7 : 8);
    }
    for (Rock &r : rocks)
        newrock(r);

    keyinstall(false);  // the game reads keys from the table alone
    bios_timer = getvect(TIMER_VECTOR);
    setvect(TIMER_VECTOR, interrupthandler(timer_interrupt));
    channel0(TICK_COUNT);

    int16_t x = 152;
    uint16_t score = 0, lives = 3, frame = 0, hit = 0;
    uint16_t next = ticks;
    bool over = false;
    for (;;) {
        next = static_cast<uint16_t>(next + TICKS_A_STEP);
        await(next);
        sound_step();
        if (keystate[KEY_ESC] || (over && keystate[KEY_ENTER]))
            break;
        if (!over) {
            if (keystate[KEY_LEFT] && x > 0)
                x = static_cast<int16_t>(x - 4);
            if (keystate[KEY_RIGHT] && x < 320 - SIZE)
                x = static_cast<int16_t>(x + 4);
            for (Rock &r : rocks) {
                r.y = static_cast<int16_t>(r.y + r.speed);
                if (hit == 0 && overlap(x, SHIP_Y, r.x, r.y)) {
                    hit = 35;  // a second without a ship
                    lives--;
                    beep(110, 21);
                    newrock(r);
                } else if (r.y > 240) {
                    score++;
                    beep(880, 3);
                    newrock(r);
                }
            }
            if (hit && --hit == 0 && lives == 0)
                over = true;
        }
        for (Star &s : stars)
            if ((s.y = static_cast<int16_t>(s.y + s.speed)) >= 240)
                s.y = static_cast<int16_t>(s.y - 240);

        uint16_t page = PAGES[frame & 1];
        background(page, frame);
        xsetclip(0, 11, 320, 240);
        for (const Rock &r : rocks)
            xputmasked(r.x, r.y, &rock, page);
        if (hit == 0 && lives > 0)
            xputmasked(x, SHIP_Y, &ship, page);
        xsetclip(0, 0, 320, 240);
        status(page, score, lives);
        if (over)
            textxy(96, 116, "game over: Enter", 20, page, 15);
        xshowpage(page);
        frame++;
    }

    nosound();
    channel0(0);  // 65,536: the BIOS's 18.2 Hz
    setvect(TIMER_VECTOR, bios_timer);
    keyremove();
    settext();
    return 0;
}
