# The page build (emcmake cmake -S . -B build-web): the virtual PC, the
# runner's session with its scripts of mouse and keys, the contract
# checker and the trace in WebAssembly; each program a page of its own
# (web/program.cmake): NAME.html, NAME.js and NAME.wasm, the demonstration
# program's modex-demo.html. Included by the top-level CMakeLists.txt after
# the virtual PC and the libraries, in place of the host's folders.

# hostio without its image writers (the speaker's samples are the page's
# sound too), inspect without the snapshot's state and the ELF symbol
# table, the runner with the page's live and scripted
# runs (web/page.cpp) in place of the window and headless: the same
# libraries by name, so that the demo and modex_add_program link them as
# on Linux.
add_library(modex_hostio STATIC hostio/message.cpp hostio/signals.cpp hostio/atomic_file.cpp hostio/wav.cpp)
target_include_directories(modex_hostio PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(modex_hostio PUBLIC modex_sim)
add_library(modex_inspect STATIC inspect/symbols.cpp inspect/trace_writer.cpp inspect/checker.cpp web/symbols.cpp)
target_link_libraries(modex_inspect PUBLIC modex_mouse modex_hostio)
add_library(modex_runner STATIC
  runner/command_line.cpp runner/session.cpp runner/player.cpp runner/script.cpp runner/keys.cpp
  web/page.cpp web/return_address.cpp web/program_call.cpp)
target_link_libraries(modex_runner PUBLIC modex_inspect modex_hostio)
set_source_files_properties(runner/command_line.cpp PROPERTIES COMPILE_DEFINITIONS MODEX_VERSION="${PROJECT_VERSION}")
# Asyncify: the program's polling loops give the browser its turn from
# the virtual PC's refresh, which its function entries, accesses and
# waits reach. The page starts main itself (web/page.js), with the
# arguments its address gives. --profiling-funcs keeps the functions'
# names for the trace and the checker (web/names.mjs). The font is the
# virtual PC's default one, built in.
set(MODEX_WEB_FONT /usr/share/seabios/vgabios-stdvga.bin)
if(NOT EXISTS ${MODEX_WEB_FONT})
  message(FATAL_ERROR "${MODEX_WEB_FONT} is missing: the virtual PC's font, from Debian's package seabios")
endif()
target_link_options(modex_runner INTERFACE
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web -sINVOKE_RUN=0
  "-sEXPORTED_FUNCTIONS=_main,_malloc,_free"
  "-sEXPORTED_RUNTIME_METHODS=ccall,FS,lengthBytesUTF8,stringToUTF8"
  --profiling-funcs
  "SHELL:--embed-file ${MODEX_WEB_FONT}@${MODEX_WEB_FONT}")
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
