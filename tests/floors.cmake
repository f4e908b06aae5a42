# The floors, checked by the compiler: a source of each library includes a header of each
# other floor, compiled with exactly the include paths and flags that library's own sources
# get. A header from a floor below must build; one from above (or beside, as host and dos are)
# must fail, and fail because the header is not found, so that a probe broken some other way
# cannot pass. This is the check that adding `#include "runtime/console.h"` to a core source
# does not build.

set(floor_probe_dir ${CMAKE_CURRENT_BINARY_DIR}/floor_probes)
separate_arguments(floor_probe_flags UNIX_COMMAND
                   "${CMAKE_CXX_FLAGS} ${CMAKE_CXX20_STANDARD_COMPILE_OPTION}")

list(JOIN CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES "|" implicit)
string(REGEX REPLACE "([.+])" "\\\\\\1" implicit "^(${implicit})/?$")

# qav_floor_probe(<library> SEES <header>... BLIND <header>...)
function(qav_floor_probe library)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SEES;BLIND")
  # The system's own include directories are left to the compiler, as CMake leaves them.
  set(includes "$<FILTER:$<TARGET_PROPERTY:${library},INCLUDE_DIRECTORIES>,EXCLUDE,${implicit}>")
  foreach(expect SEES BLIND)
    foreach(header ${arg_${expect}})
      string(MAKE_C_IDENTIFIER "${library}_${header}" probe)
      set(source ${floor_probe_dir}/${probe}.cpp)
      file(WRITE ${source} "#include \"${header}\"\n")
      set(test floors.${library}.includes.${header})
      add_test(NAME ${test}
               COMMAND ${CMAKE_CXX_COMPILER} ${floor_probe_flags} "$<$<BOOL:${includes}>:-I$<JOIN:${includes},;-I>>"
                       -fsyntax-only ${source}
               COMMAND_EXPAND_LISTS)
      set_tests_properties(${test} PROPERTIES TIMEOUT 20 LABELS floors)
      if(expect STREQUAL "BLIND")
        # The exit status says nothing here: only the compiler's own words for a missing file.
        string(REPLACE "." "\\." pattern "${header}")
        set_tests_properties(${test} PROPERTIES
          PASS_REGULAR_EXPRESSION "${pattern}: No such file or directory|'${pattern}' file not found")
      endif()
    endforeach()
  endforeach()
endfunction()

qav_floor_probe(qav_core SEES core/clock/clock.h
  BLIND host/host.h dos/error_code.h runtime/console.h framework/page.h sections/wordplay/program.h
        tests/support/keys.h)
qav_floor_probe(qav_host SEES host/host.h core/screen/text_screen.h
  BLIND dos/error_code.h runtime/console.h framework/page.h)
qav_floor_probe(qav_dos SEES dos/program_file.h core/keys/key.h
  BLIND host/host.h runtime/console.h)
qav_floor_probe(qav_runtime SEES runtime/console.h host/host.h dos/error_code.h core/terminal/frame_writer.h
  BLIND framework/page.h sections/lubricants/program.h)
qav_floor_probe(qav_framework SEES framework/menu.h runtime/console.h
  BLIND sections/wordplay/program.h sections/lubricants/articles.h)
qav_floor_probe(qav_lubricants SEES sections/lubricants/program.h framework/page.h
  BLIND sections/wordplay/program.h)
qav_floor_probe(qav_wordplay SEES sections/wordplay/topics.h runtime/program_control.h
  BLIND sections/lubricants/articles.h)

# Within the core, the rooms and the order they use one another in.
add_test(NAME floors.qav_core.rooms
         COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR} -P ${CMAKE_CURRENT_SOURCE_DIR}/core_rooms.cmake)
set_tests_properties(floors.qav_core.rooms PROPERTIES TIMEOUT 20 LABELS floors)
