# The icon and the copy-files clip, drawn by our own generator, which is
# built for and run on the build host. Sets TOLVANE_ARTWORK_DIR to the folder
# that holds Tolvane.ico and copyfiles.avi, and TOLVANE_ARTWORK to both files.
find_program(TOLVANE_HOST_CXX NAMES g++ c++ REQUIRED)
set(TOLVANE_ARTWORK_DIR ${CMAKE_BINARY_DIR}/artwork)
set(TOLVANE_ARTWORK_TOOL ${CMAKE_BINARY_DIR}/artwork-tool)
set(TOLVANE_ARTWORK ${TOLVANE_ARTWORK_DIR}/Tolvane.ico ${TOLVANE_ARTWORK_DIR}/copyfiles.avi)
add_custom_command(
  OUTPUT ${TOLVANE_ARTWORK_TOOL}
  COMMAND ${TOLVANE_HOST_CXX} -std=c++20 -O2 -o ${TOLVANE_ARTWORK_TOOL} ${CMAKE_SOURCE_DIR}/tools/artwork.cpp -lz
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/artwork.cpp
  COMMENT "Building the artwork generator for the host")
# The folder is made anew each time: a file the generator no longer draws
# (a clip renamed, say) is gone, so a resource script still naming it fails
# to build, naming it, where it would have taken the stale one.
add_custom_command(
  OUTPUT ${TOLVANE_ARTWORK}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${TOLVANE_ARTWORK_DIR}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TOLVANE_ARTWORK_DIR}
  COMMAND ${TOLVANE_ARTWORK_TOOL} ${TOLVANE_ARTWORK_DIR}
  DEPENDS ${TOLVANE_ARTWORK_TOOL}
  COMMENT "Drawing the icon and the copy-files clip")
add_custom_target(tolvane_artwork DEPENDS ${TOLVANE_ARTWORK})
