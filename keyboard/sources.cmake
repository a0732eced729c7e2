# The keyboard and speaker library's sources, relative to this folder: the
# one list that the host build (keyboard/CMakeLists.txt) and the DOS build
# (platform/dos/CMakeLists.txt) both read.
set(MODEX_KEYBOARD_SOURCES
  bioskey.cpp
  keystate.cpp
  sound.cpp)
