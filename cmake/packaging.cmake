# Installation, manual pages and the Debian package of the two section programs.
include(GNUInstallDirs)

set(qav_package papertrove-sections)

# The two manual pages share most of their text: each is written from the one source, its own
# parts and the common ones.
set(qav_man_source ${PROJECT_SOURCE_DIR}/man/papertrove-sections.1.in)
set(qav_docs ${PROJECT_SOURCE_DIR}/packaging/changelog)
foreach(program QAVLUBES QAVWORDS)
  set(output ${PROJECT_BINARY_DIR}/man/${program}.1)
  add_custom_command(OUTPUT ${output}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
                     COMMAND ${CMAKE_COMMAND} -DSOURCE=${qav_man_source} -DPROGRAM=${program}
                             -DVERSION=${PROJECT_VERSION} -DOUTPUT=${output} -P ${PROJECT_SOURCE_DIR}/cmake/man_page.cmake
                     DEPENDS ${qav_man_source} ${PROJECT_SOURCE_DIR}/cmake/man_page.cmake
                     VERBATIM)
  list(APPEND qav_docs ${output})
endforeach()

# Debian's policy: manual pages and the changelog compressed with gzip at its best, without a
# name or time stamp inside, so that the same sources give the same package.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(qav_compressed)
# The package's changelog has the version's entry on top; a version raised here alone would
# give a package whose changelog is of an older one.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog qav_changelog_top LIMIT_COUNT 1)
if(NOT qav_changelog_top MATCHES "^${qav_package} \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog does not begin with version ${PROJECT_VERSION}: "
                      "${qav_changelog_top}")
endif()
foreach(source ${qav_docs})
  get_filename_component(name ${source} NAME)
  set(output ${PROJECT_BINARY_DIR}/compressed/${name}.gz)
  add_custom_command(OUTPUT ${output}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/compressed
                     COMMAND ${GZIP_PROGRAM} -9nc ${source} > ${output}
                     DEPENDS ${source}
                     VERBATIM)
  list(APPEND qav_compressed ${output})
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${qav_compressed})

# The folders the installation makes have these modes whatever the builder's umask, as they
# have in the package (CPack takes the times and owners from SOURCE_DATE_EPOCH and root).
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(TARGETS QAVLUBES QAVWORDS RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_BINARY_DIR}/compressed/QAVLUBES.1.gz
              ${PROJECT_BINARY_DIR}/compressed/QAVWORDS.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright
              ${PROJECT_BINARY_DIR}/compressed/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${qav_package})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${qav_package})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Papertrove porting team")
set(CPACK_PACKAGE_CONTACT "Papertrove porting team <sections@papertrove.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "lubricants and word-play sections of a 1994 disk magazine, for the terminal")
# Lines of at most 80 columns, as the control file wants them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "QAVLUBES and QAVWORDS show two sections of the floppy-disk magazine"
  "QAV's Papertrove (January 1994) on an 80 x 25 text screen in a Unix"
  "terminal: numbered menus, pages of articles with a time and date footer,"
  "and a screen colours menu."
  "."
  "QAVLUBES holds articles on synthetic lubricants and on becoming a dealer"
  "of them; QAVWORDS holds homonyms, past tenses and children's sayings.")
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
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/packaging/install_check.sh ${PROJECT_BINARY_DIR})
  set_tests_properties(install_check PROPERTIES
                       ENVIRONMENT "CMAKE_COMMAND=${CMAKE_COMMAND}" TIMEOUT 60)
  # The package as Debian would judge it; a sanitizer build is no package anybody ships.
  if(NOT QAV_SANITIZE)
    add_test(NAME package_check
             COMMAND bash ${PROJECT_SOURCE_DIR}/tests/packaging/package_check.sh ${PROJECT_BINARY_DIR})
    set_tests_properties(package_check PROPERTIES
                         ENVIRONMENT "CPACK_COMMAND=${CMAKE_CPACK_COMMAND}" TIMEOUT 120
                         SKIP_RETURN_CODE 77)
  endif()
endif()
