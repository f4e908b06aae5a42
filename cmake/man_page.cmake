# One program's manual page from the pages' common source:
#   cmake -DSOURCE=man/papertrove-sections.1.in -DPROGRAM=QAVLUBES -DVERSION=1.0 -DOUTPUT=QAVLUBES.1 \
#         -P man_page.cmake
# The lines of the parts for both programs and for PROGRAM, without the source's comment
# lines, @PROGRAM@ replaced by its name. The file is taken a line at a time as a string, never
# as a CMake list, which would take the pages' semicolons and brackets for its own.

cmake_minimum_required(VERSION 3.25)

foreach(variable SOURCE PROGRAM VERSION OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "man_page.cmake needs -D${variable}=...")
  endif()
endforeach()

file(READ ${SOURCE} text)
set(page "")
set(part both)
set(seen_part OFF)
string(LENGTH "${text}" left)
while(left GREATER 0)
  string(FIND "${text}" "\n" end)
  if(end LESS 0)
    message(FATAL_ERROR "${SOURCE}: the last line has no line end")
  endif()
  string(SUBSTRING "${text}" 0 ${end} line)
  math(EXPR next "${end} + 1")
  string(SUBSTRING "${text}" ${next} -1 text)
  math(EXPR left "${left} - ${next}")
  if(line MATCHES "^\\.\\\\\" part (.*)$")
    set(part ${CMAKE_MATCH_1})
    if(NOT part MATCHES "^(both|QAVLUBES|QAVWORDS)$")
      message(FATAL_ERROR "${SOURCE}: \"${line}\" names no part (both, QAVLUBES or QAVWORDS)")
    endif()
    if(part STREQUAL PROGRAM)
      set(seen_part ON)
    endif()
  elseif(line MATCHES "^\\.\\\\\"")
    # A comment on the source itself.
  elseif(part STREQUAL "both" OR part STREQUAL PROGRAM)
    string(APPEND page "${line}\n")
  endif()
endwhile()
if(NOT seen_part)
  message(FATAL_ERROR "${SOURCE}: no part for ${PROGRAM}")
endif()
string(REPLACE "@PROGRAM@" "${PROGRAM}" page "${page}")
string(REPLACE "@PROJECT_VERSION@" "${VERSION}" page "${page}")
file(WRITE ${OUTPUT} "${page}")
