# The mouse library's sources, relative to this folder: the one list that
# the host build (mouse/CMakeLists.txt) and the DOS build
# (platform/dos/CMakeLists.txt) both read.
set(MODEX_MOUSE_SOURCES
  buttons.cpp
  cursor.cpp
  shape.cpp
  state.cpp)
