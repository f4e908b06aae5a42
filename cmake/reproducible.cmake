# The same sources give the same programs, wherever and whenever they are built.
#
# Source locations (std::source_location, __FILE__) and any debug information name the files
# relative to the source and build trees: the folder a build ran in is no part of a program.
add_compile_options("-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=" "-ffile-prefix-map=${CMAKE_BINARY_DIR}/=")
if(WIN32)
  # A PE file's header holds the time it was linked; the linker leaves it at zero.
  add_link_options(-Wl,--no-insert-timestamp)
endif()
