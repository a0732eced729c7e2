// The instrumented function entries (-finstrument-functions) pass each
// call's return address, which WebAssembly cannot give: the compiler asks
// for it here, in place of emscripten's own, which walks the JavaScript
// stack at every call. The virtual PC does not use it.
extern "C" void *emscripten_return_address(int) { return nullptr; }
