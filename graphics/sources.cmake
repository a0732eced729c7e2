# The graphics library's sources, relative to this folder: the one list
# that the host build (graphics/CMakeLists.txt) and the DOS build
# (platform/dos/CMakeLists.txt) both read.
set(MODEX_GRAPHICS_SOURCES
  bar.cpp
  bitmap.cpp
  clip.cpp
  clipline.cpp
  copy.cpp
  line.cpp
  mode.cpp
  page.cpp
  palette.cpp
  pixel.cpp
  retrace.cpp
  split.cpp
  stored.cpp
  text.cpp)
# What only the virtual PC build has: the reset of the library's state.
set(MODEX_GRAPHICS_SIM_SOURCES library_state.cpp)
