// The demonstration program's mouse script (demo/default.mouse), built in
// beside it (demo/CMakeLists.txt), which modex-demo plays when no other is
// given.
#ifndef DEMO_DEFAULT_SCRIPT_H
#define DEMO_DEFAULT_SCRIPT_H

namespace demo {

extern const char *const default_script;

} // namespace demo

#endif
