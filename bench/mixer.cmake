# bench_render: render speed in multiples of real time (the embedded tune and a
# busy 32-channel module) through the demo's MixBlock path.
if(benchmark_FOUND AND TARGET wobix_music)
  add_executable(bench_render ${CMAKE_CURRENT_SOURCE_DIR}/bench_render.cpp)
  target_link_libraries(bench_render PRIVATE wobix_music wobix_songrender wobix_engine wobix_mixer wobix_module wobix_stream
                        wobix_xmwrite benchmark::benchmark)
  target_compile_definitions(bench_render PRIVATE WOBIX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endif()
