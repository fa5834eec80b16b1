# bench_web: the web page's frame rate in headless Chromium (software WebGL)
# next to the native build's under llvmpipe (bench_frame), when the browser
# tools and the browser tests' npm packages are installed (scripts/install-deps
# web, which make bench runs first).
find_program(CHROMIUM_PROGRAM chromium)
find_program(NODE_PROGRAM node)
if(CHROMIUM_PROGRAM AND NODE_PROGRAM AND EXISTS ${CMAKE_SOURCE_DIR}/tests/web/node_modules/puppeteer-core)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/bench_web.sh ${CMAKE_CURRENT_BINARY_DIR}/bench_web @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                 WORLD_EXECUTE)
endif()

# bench_web_video: "Save video" in headless Chromium (software WebGL) timed
# beside greeting-video, when the browser tools and webvideo's npm packages
# are installed.
if(CHROMIUM_PROGRAM AND NODE_PROGRAM AND EXISTS ${CMAKE_SOURCE_DIR}/tests/web/node_modules/puppeteer-core
   AND EXISTS ${CMAKE_SOURCE_DIR}/webvideo/node_modules/mediabunny)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/bench_web_video.sh ${CMAKE_CURRENT_BINARY_DIR}/bench_web_video @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                 WORLD_EXECUTE)
endif()
