# bench_video: the greeting video's making speed and file size (a wrapper
# script around build/greeting-video).
if(TARGET greeting-video)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/bench_video.sh ${CMAKE_CURRENT_BINARY_DIR}/bench_video COPYONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                 WORLD_EXECUTE)
endif()
