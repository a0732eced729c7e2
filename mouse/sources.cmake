# The mouse library's sources, relative to this folder: the one list that
# the host build (mouse/CMakeLists.txt) and the DOS build
# (platform/dos/CMakeLists.txt) both read.
set(MODEX_MOUSE_SOURCES
  buttons.cpp
  cursor.cpp
  driver.cpp
  shape.cpp
  state.cpp)
# What only the virtual PC build has: the reset of the library's state and
# its read-only view for the checker and the state dump.
set(MODEX_MOUSE_SIM_SOURCES library_state.cpp)
