// The page's calls that C++ makes, each a member of Module.modexPage that
// web/page.js defines: the whole contract between the page's script and
// its C++ side, each call's JavaScript in web/page_interface.cpp.
#ifndef WEB_PAGE_INTERFACE_H
#define WEB_PAGE_INTERFACE_H

#include <stdint.h>

namespace page {

// showFrame(pixels, width, height, final): the frame's pixels, RGBA, to
// the canvas; final: the run's last picture, offered as final.png.
void show_frame(const uint8_t *rgba, int width, int height, int final);

// snapshot(name, pixels, width, height): a snapshot line of the script,
// its picture beside the canvas.
void snapshot(const char *name, const uint8_t *rgba, int width, int height);

// keys(codes): the KeyboardEvent.code of every key the PC keyboard has,
// separated by spaces (runner::browser_key_codes()), given once at the
// start: the keys the page takes from the browser.
void keys(const char *codes);

// nextKey(): the oldest change of the page's keys not yet taken, as
// { code, down } (code a KeyboardEvent.code) or { focusLost: true } when
// the canvas lost the focus; null for none. Here: 1 for down, 0 for up,
// with its code in code (size bytes at most), 2 for the focus lost, -1
// for none.
int next_key(char *code, int size);

// nextPointer(): the oldest change of the pointer over the canvas not yet
// taken, as { x, y, buttons, motionOnly } in frame pixels, buttons 1, 2,
// 4 left, right, middle; null for none. Here: 1 and x, y, buttons,
// motion only (1 or 0) in out[0..3], or 0 for none.
int next_pointer(int *out);

// speaker.running(): whether the page's audio runs (a click has started
// it).
int audio_running();

// speaker.play(samples, rate): samples of the speaker, 16-bit at rate
// Hz, to be played after those before.
void sound(const int16_t *samples, int count, int rate);

// functionNames(): "INDEX NAME\n" for each function in the module's
// table, as web/names.mjs wrote them into its section after the link;
// here malloc'd, or null when the page has none.
char *function_names();

} // namespace page

#endif
