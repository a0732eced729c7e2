// The page's calls that C++ makes (web/page_interface.h says what each
// is): every use of Module.modexPage, the object web/page.js defines.
// Each is called through a function of namespace page, which a caller
// links with, since a function of JavaScript alone would not bring this
// file's JavaScript into a program from the library.
#include "web/page_interface.h"

#include <emscripten.h>


EM_JS(void, js_show_frame, (const uint8_t *rgba, int width, int height, int final), {
    Module.modexPage.showFrame(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height, final);
});

EM_JS(void, js_snapshot, (const char *name, const uint8_t *rgba, int width, int height), {
    Module.modexPage.snapshot(UTF8ToString(name), HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});

EM_JS(void, js_keys, (const char *codes), { Module.modexPage.keys(UTF8ToString(codes).split(' ')); });

EM_JS(int, js_next_key, (char *code, int size), {
    const k = Module.modexPage.nextKey();
    if (!k)
        return -1;
    if (k.focusLost)
        return 2;
    stringToUTF8(k.code, code, size);
    return k.down ? 1 : 0;
});

EM_JS(int, js_next_pointer, (int *out), {
    const p = Module.modexPage.nextPointer();
    if (!p)
        return 0;
    HEAP32[out >> 2] = p.x;
    HEAP32[(out >> 2) + 1] = p.y;
    HEAP32[(out >> 2) + 2] = p.buttons;
    HEAP32[(out >> 2) + 3] = p.motionOnly ? 1 : 0;
    return 1;
});

EM_JS(int, js_audio_running, (), { return Module.modexPage.speaker.running() ? 1 : 0; });

EM_JS(void, js_sound, (const int16_t *samples, int count, int rate), {
    Module.modexPage.speaker.play(HEAP16.subarray(samples >> 1, (samples >> 1) + count), rate);
});

EM_JS(char *, js_function_names, (), {
    const text = Module.modexPage ? Module.modexPage.functionNames() : "";
    if (!text)
        return 0;
    const size = lengthBytesUTF8(text) + 1, p = _malloc(size);
    stringToUTF8(text, p, size);
    return p;
});

namespace page {

void show_frame(const uint8_t *rgba, int width, int height, int final) { js_show_frame(rgba, width, height, final); }
void snapshot(const char *name, const uint8_t *rgba, int width, int height) { js_snapshot(name, rgba, width, height); }
void keys(const char *codes) { js_keys(codes); }
int next_key(char *code, int size) { return js_next_key(code, size); }
int next_pointer(int *out) { return js_next_pointer(out); }
int audio_running() { return js_audio_running(); }
void sound(const int16_t *samples, int count, int rate) { js_sound(samples, count, rate); }
char *function_names() { return js_function_names(); }

} // namespace page
