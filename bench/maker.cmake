# bench_maker: the greeting maker page in headless Chromium: its size, the
# time until it can be used, a change shown in the preview, a 48-megapixel
# photo and a 12-megapixel HEIC decoded, and a greeting of six 12-megapixel photos and a photo
# background saved (time and size). Needs what bench_web needs.
find_program(CHROMIUM_PROGRAM chromium)
find_program(NODE_PROGRAM node)
if(CHROMIUM_PROGRAM AND NODE_PROGRAM AND EXISTS ${CMAKE_SOURCE_DIR}/tests/web/node_modules/puppeteer-core)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/bench_maker.sh ${CMAKE_CURRENT_BINARY_DIR}/bench_maker @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                 WORLD_EXECUTE)
endif()
