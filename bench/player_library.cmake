# bench_library: the C API's render in process (frames per CPU second) on the
# render race's modules against wobix-xm render, and two players on two
# threads at once against one alone.
if(TARGET wobix_api AND TARGET bench-modules AND TARGET wobix-xm)
  add_executable(bench_library ${CMAKE_CURRENT_SOURCE_DIR}/bench_library.cpp)
  target_link_libraries(bench_library PRIVATE wobix_api Threads::Threads)
  target_compile_definitions(bench_library PRIVATE WOBIX_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                                   WOBIX_BINARY_DIR="${CMAKE_BINARY_DIR}")
  add_dependencies(bench_library bench-modules wobix-xm)
endif()
