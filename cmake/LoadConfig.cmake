# The post-link step that enters the program's load-configuration record
# (section .lcfg, src/app/win32/LoadConfiguration.cpp) in the image's directory,
# by our own PE tool built for the build host (scripts/lib/check-exes reads
# the images with it too).
#   tolvane_fill_load_config(<target>)
set(TOLVANE_LOAD_CONFIG_TOOL ${CMAKE_BINARY_DIR}/pe-tool)
set(pe_tool_sources ${CMAKE_SOURCE_DIR}/tools/pe-tool.cpp ${CMAKE_SOURCE_DIR}/tools/PeImage.cpp)
add_custom_command(
  OUTPUT ${TOLVANE_LOAD_CONFIG_TOOL}
  COMMAND ${TOLVANE_HOST_CXX} -std=c++20 -O2 -Wall -Wextra -o ${TOLVANE_LOAD_CONFIG_TOOL}
          ${pe_tool_sources}
  DEPENDS ${pe_tool_sources} ${CMAKE_SOURCE_DIR}/tools/PeImage.h
  COMMENT "Building the PE tool for the host")
add_custom_target(tolvane_load_config_tool DEPENDS ${TOLVANE_LOAD_CONFIG_TOOL})

function(tolvane_fill_load_config target)
  add_dependencies(${target} tolvane_load_config_tool)
  # The record is referenced by nothing: keep it through --gc-sections.
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    target_link_options(${target} PRIVATE -Wl,--undefined=__load_config_used)
  else()
    target_link_options(${target} PRIVATE -Wl,--undefined=_load_config_used)
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${TOLVANE_LOAD_CONFIG_TOOL} enter-load-config $<TARGET_FILE:${target}> .lcfg
    COMMENT "Entering the load configuration of ${target}")
endfunction()
