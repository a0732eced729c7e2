# The page build's settings that come before the libraries (included by
# the top-level CMakeLists.txt when configured with emcmake): C++
# exceptions, by which the runner ends a run, in every object, and zlib's
# file interface for the virtual PC's font loader (web/zlib).
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
add_library(modex_web_zlib STATIC ${CMAKE_CURRENT_LIST_DIR}/zlib/gzfile.cpp)
target_include_directories(modex_web_zlib PUBLIC ${CMAKE_CURRENT_LIST_DIR}/zlib)
add_library(ZLIB::ZLIB ALIAS modex_web_zlib)

# Debian's emscripten runs its JavaScript tools with the system's node,
# and they need Debian's node modules (acorn): a node of another origin
# does not look for them there, so the links are made with NODE_PATH set.
# The check runs without the NODE_PATH of the configuring shell, which the
# builds after it may not have.
if(NOT DEFINED MODEX_WEB_NODE_PATH)
  find_program(MODEX_NODE node REQUIRED)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=NODE_PATH ${MODEX_NODE} -e "require('acorn')"
    RESULT_VARIABLE found OUTPUT_QUIET ERROR_QUIET)
  set(path "")
  if(NOT found EQUAL 0 AND EXISTS /usr/share/nodejs/acorn)
    set(path /usr/share/nodejs)
  endif()
  set(MODEX_WEB_NODE_PATH "${path}" CACHE PATH "NODE_PATH for emscripten's tools at the link (empty: none needed)")
endif()
if(MODEX_WEB_NODE_PATH)
  set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env "NODE_PATH=${MODEX_WEB_NODE_PATH}")
endif()
