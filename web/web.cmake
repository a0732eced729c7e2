# The page build (emcmake cmake -S . -B build-web): the virtual PC, the
# runner with its scripts of mouse and keys, the contract checker and the
# trace in WebAssembly, the page the host of the runner's live and
# scripted runs; each program a page of its own (web/program.cmake):
# NAME.html, NAME.js and NAME.wasm, the demonstration program's
# modex-demo.html. Included by the top-level CMakeLists.txt after the
# libraries, the runner's among them, in place of the host's folders.

# The page's side of the libraries: its functions' names read from its
# module, the page as the host of both runs and of the program's call
# (runner/program_thread.h), the calls into its script in one file.
target_sources(modex_inspect PRIVATE ${PROJECT_SOURCE_DIR}/web/symbols.cpp)
target_sources(modex_runner PRIVATE ${PROJECT_SOURCE_DIR}/web/page.cpp ${PROJECT_SOURCE_DIR}/web/page_interface.cpp
  ${PROJECT_SOURCE_DIR}/web/program_call.cpp ${PROJECT_SOURCE_DIR}/web/return_address.cpp)
# The built-in font: the 8x8 glyphs of the default font, the VGA BIOS image
# of Debian's seabios, cut out of it by the virtual PC's own font loader
# at the build (web/font_table.cpp, run by node) as a PSF font of 2 KB in
# place of the image's 40 KB, at the image's path in the page's files, so
# that the page reads the same glyphs as the runner on Linux.
set(MODEX_WEB_FONT /usr/share/seabios/vgabios-stdvga.bin)
if(NOT EXISTS ${MODEX_WEB_FONT})
  message(FATAL_ERROR "${MODEX_WEB_FONT} is missing: the virtual PC's font, from Debian's package seabios")
endif()
add_executable(modex_font_table web/font_table.cpp)
target_link_libraries(modex_font_table PRIVATE modex_sim)
target_include_directories(modex_font_table PRIVATE ${PROJECT_SOURCE_DIR})
target_link_options(modex_font_table PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node -sWASM_ASYNC_COMPILATION=0)
find_program(MODEX_NODE node REQUIRED)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/page-font.psf
  COMMAND ${MODEX_NODE} $<TARGET_FILE:modex_font_table> ${MODEX_WEB_FONT} ${CMAKE_CURRENT_BINARY_DIR}/page-font.psf
  DEPENDS modex_font_table ${MODEX_WEB_FONT}
  COMMENT "The pages' font: the 8x8 glyphs of ${MODEX_WEB_FONT}"
  VERBATIM)
add_custom_target(modex_web_font DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/page-font.psf)
add_dependencies(modex_runner modex_web_font)

# Asyncify: the program's polling loops give the browser its turn from
# the virtual PC's refresh, which its function entries, accesses and
# waits reach. The page starts main itself (web/page.js), with the
# arguments its address gives. --profiling-funcs keeps the functions'
# names for the trace and the checker (web/names.mjs). The font is the
# virtual PC's default one, built in (above). emmalloc: the smaller
# malloc.
#
# Asyncify instruments every function that may be on the stack when the
# page sleeps: anything that makes an indirect call (a std::function, a
# virtual function, a handler, a call that may throw) and its callers. A
# program's own calls through pointers may reach a sleep like any other,
# so no indirect call is taken for one that cannot; what is left out
# instead is the C and C++ libraries' code that never calls back into the
# program or the virtual PC, and so is never on the stack then: streams
# and locales, the file system library, printf's and scanf's formatting,
# the run-time type information of a catch. Left out, a function is not
# instrumented (a pattern no function of a page matches is ignored, with a
# warning from the linker). Were the page ever to sleep under one of
# them, its run would go wrong at once (the pages' tests would fail).
set(MODEX_WEB_NEVER_SLEEP
  "std::__2::basic_*" "std::__2::__fs::*" "std::__2::ios_base*" "std::__2::locale*"
  "std::__2::ctype*" "std::__2::codecvt*" "std::__2::numpunct*" "std::__2::num_*" "std::__2::__num_*"
  "std::__2::time_*" "std::__2::__time_*" "std::__2::money*" "std::__2::__money*" "std::__2::messages*"
  "std::__2::collate*" "std::__2::istreambuf*" "std::__2::ostreambuf*" "std::__2::to_string*"
  "std::__2::system_error*" "__cxxabiv1::*"
  printf_core vsnprintf snprintf fmt_fp vsscanf __floatscan fclose fflush fwrite __fwritex)
list(JOIN MODEX_WEB_NEVER_SLEEP "\n" never_sleep)
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/asyncify-never-sleep.txt CONTENT "${never_sleep}\n")
set_property(GLOBAL PROPERTY MODEX_WEB_LINK_FILES
  ${CMAKE_CURRENT_BINARY_DIR}/asyncify-never-sleep.txt ${CMAKE_CURRENT_BINARY_DIR}/page-font.psf)
target_link_options(modex_runner INTERFACE
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
  "-sASYNCIFY_REMOVE=@${CMAKE_CURRENT_BINARY_DIR}/asyncify-never-sleep.txt"
  -sMALLOC=emmalloc
  -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web -sINVOKE_RUN=0
  "-sEXPORTED_FUNCTIONS=_main,_malloc,_free"
  "-sEXPORTED_RUNTIME_METHODS=ccall,FS,lengthBytesUTF8,stringToUTF8"
  --profiling-funcs
  "SHELL:--embed-file ${CMAKE_CURRENT_BINARY_DIR}/page-font.psf@${MODEX_WEB_FONT}")

# A program's own code, also a parent project's, with the same exceptions.
target_compile_options(modex_sim INTERFACE -fexceptions)
target_link_options(modex_sim INTERFACE -fexceptions)

include(web/program.cmake)
include(cmake/modex.cmake)
add_subdirectory(demo)
if(PROJECT_IS_TOP_LEVEL OR MODEX_TESTS)
  add_subdirectory(examples)
endif()
if(MODEX_TESTS)
  enable_testing()
  add_subdirectory(tests/web)
endif()
