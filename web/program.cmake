# modex_web_page(TARGET): in the page build, TARGET (an executable of a
# program's code linked with the runner: modex_add_program's, modex-demo)
# becomes the page TARGET.html with TARGET.js and TARGET.wasm in its
# output folder; web/page.js says what the page does. Called by
# cmake/modex.cmake's modex_add_program in the folder that makes the target.

# What the function needs from this project, kept where any folder's call
# finds it, also a parent project's.
set_property(GLOBAL PROPERTY MODEX_WEB_DIR "${CMAKE_CURRENT_LIST_DIR}")
# The link's launcher (web/setup.cmake: NODE_PATH for emscripten's tools),
# which a parent project's folders do not see as a variable.
set_property(GLOBAL PROPERTY MODEX_WEB_LINKER_LAUNCHER "${CMAKE_CXX_LINKER_LAUNCHER}")

function(modex_web_page target)
  get_property(web GLOBAL PROPERTY MODEX_WEB_DIR)
  set_target_properties(${target} PROPERTIES SUFFIX ".js")
  get_property(launcher GLOBAL PROPERTY MODEX_WEB_LINKER_LAUNCHER)
  if(launcher)
    set_target_properties(${target} PROPERTIES CXX_LINKER_LAUNCHER "${launcher}")
  endif()
  foreach(part page.html page.css page.js)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${web}/${part})
  endforeach()
  # one file of HTML with the style and the script in it
  file(READ ${web}/page.css MODEX_PAGE_STYLE)
  file(READ ${web}/page.js MODEX_PAGE_SCRIPT)
  set(MODEX_PAGE_NAME ${target})
  get_target_property(dir ${target} RUNTIME_OUTPUT_DIRECTORY)
  if(NOT dir)
    set(dir ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  configure_file(${web}/page.html ${dir}/${target}.html @ONLY)
  # the names of the table's functions in place of the name section
  find_program(MODEX_NODE node REQUIRED)
  # relinked when the list of what Asyncify leaves out or the font changes
  get_property(files GLOBAL PROPERTY MODEX_WEB_LINK_FILES)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${web}/names.mjs ${files})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${MODEX_NODE} ${web}/names.mjs $<TARGET_FILE_DIR:${target}>/${target}.wasm
    VERBATIM)
endfunction()
