// A loop that makes no access at all, compiled as program code
// (MODEX_SIM_PROGRAM_FLAGS): only its function entries let time pass.
#include <stdint.h>

namespace test {

__attribute__((noinline)) void idle_step() { asm volatile(""); }

uint64_t idle_until(const volatile bool &flag) {
    uint64_t turns = 0;
    while (!flag) {
        idle_step();
        turns++;
    }
    return turns;
}

} // namespace test
