# bench_engine: one XmTick with 32 busy channels (Google Benchmark).
if(benchmark_FOUND AND TARGET wobix_engine)
  add_executable(bench_engine ${CMAKE_CURRENT_SOURCE_DIR}/bench_engine.cpp)
  target_link_libraries(bench_engine PRIVATE wobix_engine wobix_mixer wobix_module wobix_stream benchmark::benchmark)
endif()
