# bench_frame: start-up and frame times of the scene under software OpenGL
# (a wrapper that starts its own Xvfb around frame-bench).
if(WOBIX_DEMO AND TARGET wobix_platform_sdl AND TARGET wobix_scene)
  add_executable(frame-bench ${CMAKE_CURRENT_SOURCE_DIR}/bench_frame.cpp)
  target_link_libraries(frame-bench PRIVATE wobix_scene wobix_assets wobix_music wobix_engine wobix_mixer wobix_module
                        wobix_stream wobix_platform_sdl wobix_data)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/bench_frame.sh ${CMAKE_CURRENT_BINARY_DIR}/bench_frame COPYONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                 WORLD_EXECUTE)
endif()
