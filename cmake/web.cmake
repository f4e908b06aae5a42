# The web edition: both programs as WebAssembly modules for the page in web/, assembled with
# the font and the service worker into ${CMAKE_BINARY_DIR}/site.

# The waits of the web host give the browser its thread back and come back into the program.
target_link_options(qav_host PUBLIC
  -sASYNCIFY
  "-sASYNCIFY_IMPORTS=['qav_web_wait','qav_web_exit']"
  "SHELL:--js-library ${CMAKE_SOURCE_DIR}/host/web_host.js")
set_property(TARGET qav_host APPEND PROPERTY INTERFACE_LINK_DEPENDS
  ${CMAKE_SOURCE_DIR}/host/web_host.js)

# Both programs in one module, started with the name of the one the page shows: their code
# is the same but for the content, so it comes and is cached once. Its glue code is a classic
# script that the site build writes into the page, where it defines qavCreateProgram.
add_executable(papertrove web/programs_main.cpp)
target_link_libraries(papertrove PRIVATE qav_lubricants qav_wordplay)
target_link_options(papertrove PRIVATE
  -sMODULARIZE -sEXPORT_NAME=qavCreateProgram -sENVIRONMENT=web
  # No file system: the page has no files for a hand-over to find (WebHost::has_files), and
  # two thirds of the glue code and its start-up go with it.
  -sFILESYSTEM=0
  # The small allocator: the programs allocate little and briefly.
  -sMALLOC=emmalloc
  # The glue reads only what the page gives it (the rest is the page's own, web_host.js).
  "-sINCOMING_MODULE_JS_API=['instantiateWasm','onAbort']")

# Prints the code page's glyphs, so that the font carries exactly those.
add_executable(qav_cp437_glyphs web/cp437_glyphs.cpp)
target_link_libraries(qav_cp437_glyphs PRIVATE qav_core)
target_link_options(qav_cp437_glyphs PRIVATE -sENVIRONMENT=node)

# Prints the page's tables (the palette, the keys' numbers) from the programs' own C++.
add_executable(qav_page_tables web/page_tables.cpp)
target_link_libraries(qav_page_tables PRIVATE qav_core qav_host)
target_link_options(qav_page_tables PRIVATE -sENVIRONMENT=node)

set(npm_modules ${CMAKE_SOURCE_DIR}/node_modules)
if(NOT EXISTS ${npm_modules}/@fontsource/dejavu-mono/package.json)
  message(FATAL_ERROR "The page's npm packages are missing: run `npm ci` in ${CMAKE_SOURCE_DIR}")
endif()

file(GLOB page_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/page/*
     ${CMAKE_SOURCE_DIR}/web/*.mjs ${CMAKE_SOURCE_DIR}/web/*.py)
# Where the site will be, for the full addresses that link cards need (https://host/folder/).
set(QAV_SITE_URL "" CACHE STRING "The web address of the site's folder, for link cards")
set(site_stamp ${CMAKE_BINARY_DIR}/site/sw.js)
add_custom_command(
  OUTPUT ${site_stamp}
  COMMAND node ${CMAKE_SOURCE_DIR}/web/build-site.mjs
          --page ${CMAKE_SOURCE_DIR}/web/page
          --modules ${npm_modules}
          --programs $<TARGET_FILE_DIR:papertrove>
          --glyphs $<TARGET_FILE:qav_cp437_glyphs>
          --tables $<TARGET_FILE:qav_page_tables>
          --out ${CMAKE_BINARY_DIR}/site
          --version ${PROJECT_VERSION}
          $<$<BOOL:${QAV_SITE_URL}>:--url=${QAV_SITE_URL}>
  DEPENDS papertrove qav_cp437_glyphs qav_page_tables ${page_files} ${CMAKE_SOURCE_DIR}/package-lock.json
  COMMENT "Assembling the web site in ${CMAKE_BINARY_DIR}/site"
  COMMAND_EXPAND_LISTS
  VERBATIM)
add_custom_target(site ALL DEPENDS ${site_stamp})
