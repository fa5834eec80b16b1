# wobix-xm's pure helpers (channel lists, start positions, output names, play's
# keys and status line), compiled in from the tool's own source.
if(TARGET wobix-xm)
  wobix_add_test(xmtool_options_test SOURCES ${CMAKE_SOURCE_DIR}/tools/wobix-xm/options.cpp LIBS wobix_greeting_data)
endif()
