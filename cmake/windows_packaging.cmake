# The Windows console edition as a zip: the two programs and a short README.txt, with the
# line ends Windows' own editors expect.
set(qav_readme ${PROJECT_BINARY_DIR}/README.txt)
file(READ ${PROJECT_SOURCE_DIR}/packaging/windows/README.txt qav_readme_text)
string(REPLACE "\n" "\r\n" qav_readme_text "${qav_readme_text}")
file(WRITE ${qav_readme} "${qav_readme_text}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/packaging/windows/README.txt)

set_target_properties(QAVLUBES QAVWORDS PROPERTIES SUFFIX ".EXE")

# Each program's icon (the web app's, packaging/windows/papertrove.ico) and version resource,
# compiled by mingw-w64's windres.
enable_language(RC)
# windres takes none of the compiler's options that the directory gives every language.
set(CMAKE_RC_COMPILE_OBJECT "<CMAKE_RC_COMPILER> -O coff <DEFINES> <INCLUDES> <SOURCE> <OBJECT>")
set(qav_icon ${PROJECT_SOURCE_DIR}/packaging/windows/papertrove.ico)
set(qav_version_numbers "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR}")
foreach(part PATCH TWEAK)
  if(PROJECT_VERSION_${part} STREQUAL "")
    string(APPEND qav_version_numbers ",0")
  else()
    string(APPEND qav_version_numbers ",${PROJECT_VERSION_${part}}")
  endif()
endforeach()
foreach(qav_program QAVLUBES QAVWORDS)
  if(qav_program STREQUAL "QAVLUBES")
    set(qav_description "QAV's Papertrove: the lubricants section")
  else()
    set(qav_description "QAV's Papertrove: the word-play section")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/version.rc.in
                 ${PROJECT_BINARY_DIR}/${qav_program}.rc @ONLY)
  target_sources(${qav_program} PRIVATE ${PROJECT_BINARY_DIR}/${qav_program}.rc)
  set_property(SOURCE ${PROJECT_BINARY_DIR}/${qav_program}.rc APPEND PROPERTY OBJECT_DEPENDS
               ${qav_icon})
  list(APPEND qav_resource_checks "$<TARGET_FILE:${qav_program}>=${qav_description}")
endforeach()
if(QAV_TESTS)
  # Read back from the built programs with icoutils' wrestool; tools/windows installs it.
  find_program(QAV_WRESTOOL wrestool)
  find_program(QAV_PYTHON3 NAMES python3 REQUIRED)
  add_test(NAME windows_resources
           COMMAND ${QAV_PYTHON3} ${PROJECT_SOURCE_DIR}/tests/packaging/windows_resources.py
                   ${qav_icon} ${PROJECT_VERSION} ${qav_resource_checks})
  set_tests_properties(windows_resources PROPERTIES TIMEOUT 60 LABELS packaging)
  if(NOT QAV_WRESTOOL)
    message(WARNING "wrestool not found (Debian: icoutils): the resources are not checked")
    set_tests_properties(windows_resources PROPERTIES DISABLED TRUE)
  endif()
endif()
install(TARGETS QAVLUBES QAVWORDS RUNTIME DESTINATION .)
install(FILES ${qav_readme} DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME papertrove-sections)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME papertrove-sections-${PROJECT_VERSION}-windows-x64)
set(CPACK_STRIP_FILES ON)
include(CPack)
