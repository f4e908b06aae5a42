# Installation, manual pages and the Debian package of the two section programs.
include(GNUInstallDirs)

install(TARGETS QAVLUBES QAVWORDS RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/man/QAVLUBES.1 ${PROJECT_SOURCE_DIR}/man/QAVWORDS.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME papertrove-sections)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Papertrove porting team")
set(CPACK_PACKAGE_CONTACT "Papertrove porting team <sections@papertrove.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "lubricants and word-play sections of a 1994 disk magazine, for the terminal")
set(CPACK_PACKAGE_DESCRIPTION
    "QAVLUBES and QAVWORDS show two sections of the floppy-disk magazine QAV's Papertrove \
(January 1994) on an 80 x 25 text screen in a Unix terminal: numbered menus, pages of \
articles with a time and date footer, and a screen colours menu.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps finds the C and C++ run-time libraries the programs link to.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The descriptions of st, alacritty, GNU screen's xterm variants and others; the common ones
# come with ncurses-base.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS ncurses-term)
set(CPACK_STRIP_FILES ON)
include(CPack)

if(QAV_TESTS)
  add_test(NAME install_check
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/install_check.sh ${PROJECT_BINARY_DIR})
  set_tests_properties(install_check PROPERTIES
                       ENVIRONMENT "CMAKE_COMMAND=${CMAKE_COMMAND}" TIMEOUT 120)
endif()
