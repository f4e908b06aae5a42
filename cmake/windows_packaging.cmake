# The Windows console edition as a zip: the two programs and a short README.txt, with the
# line ends Windows' own editors expect.
set(qav_readme ${PROJECT_BINARY_DIR}/README.txt)
file(READ ${PROJECT_SOURCE_DIR}/packaging/windows/README.txt qav_readme_text)
string(REPLACE "\n" "\r\n" qav_readme_text "${qav_readme_text}")
file(WRITE ${qav_readme} "${qav_readme_text}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/packaging/windows/README.txt)

set_target_properties(QAVLUBES QAVWORDS PROPERTIES SUFFIX ".EXE")
install(TARGETS QAVLUBES QAVWORDS RUNTIME DESTINATION .)
install(FILES ${qav_readme} DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME papertrove-sections)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME papertrove-sections-${PROJECT_VERSION}-windows-x64)
set(CPACK_STRIP_FILES ON)
include(CPack)
