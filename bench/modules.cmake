# bench-modules: writes the busy modules scripts/bench renders with wobix-xm
# and the peer players.
if(TARGET wobix_xmwrite)
  add_executable(bench-modules ${CMAKE_CURRENT_SOURCE_DIR}/bench_modules.cpp)
  target_link_libraries(bench-modules PRIVATE wobix_xmwrite)
endif()
