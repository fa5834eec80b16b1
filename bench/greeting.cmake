# bench_greeting: whole make-greeting runs with phone-sized photos (12 and 48
# megapixels, one and six), wall time and peak memory against their goals.
if(TARGET make-greeting)
  set(MAKE_GREETING ${CMAKE_BINARY_DIR}/make-greeting)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/bench_greeting.sh ${CMAKE_CURRENT_BINARY_DIR}/bench_greeting @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                 WORLD_EXECUTE)
endif()
