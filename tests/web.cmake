# The browser build: the arithmetic of its GL 1.1 subset against the desktop's
# GL and GLU (offscreen Mesa), natively.
find_library(OSMESA_LIBRARY OSMesa)
find_package(OpenGL)
if(TARGET wobix_platform_web_math AND OSMESA_LIBRARY AND TARGET OpenGL::GLU)
  wobix_add_test(web_test LIBS ${OSMESA_LIBRARY} OpenGL::GLU wobix_platform_web_math)
endif()

# The page in headless Chromium, driven as a visitor (tests/web/page_test.js):
# registered when emscripten, Chromium, Node.js and the test's npm packages are
# there (scripts/install-deps web). web_build makes the page in this build
# folder's web/ (emscripten's CMake build, cmake/web.cmake; a few minutes from
# scratch), web_page drives it (about a minute), web_incremental rebuilds it
# after one source changed and counts what was compiled.
# make-greeting --web: the data block in a page (no browser needed).
if(TARGET wobix_greeting_web)
  wobix_add_test(greeting_web_test LIBS wobix_greeting_web PREFIX greeting_web.)
endif()

find_program(EMCC_PROGRAM emcc)
find_program(ESBUILD_PROGRAM esbuild)
find_program(CHROMIUM_PROGRAM chromium)
find_program(NODE_PROGRAM node)
if(EMCC_PROGRAM AND ESBUILD_PROGRAM AND CHROMIUM_PROGRAM AND NODE_PROGRAM AND EXISTS ${CMAKE_SOURCE_DIR}/tests/web/node_modules/puppeteer-core
   AND TARGET wobix-frame-renderer AND TARGET wobix-xm AND NOT WOBIX_SANITIZE)
  add_test(NAME web_build COMMAND ${CMAKE_SOURCE_DIR}/scripts/build-web ${CMAKE_BINARY_DIR}/web)
  set_tests_properties(web_build PROPERTIES FIXTURES_SETUP web_page_built LABELS no-sanitizer TIMEOUT 1800)
  add_test(NAME web_page COMMAND ${NODE_PROGRAM} ${CMAKE_SOURCE_DIR}/tests/web/page_test.js ${CMAKE_BINARY_DIR}/web/wobix.html
           $<TARGET_FILE:wobix-frame-renderer> $<TARGET_FILE:wobix-xm> ${CMAKE_SOURCE_DIR}/data)
  set_tests_properties(web_page PROPERTIES FIXTURES_REQUIRED web_page_built LABELS no-sanitizer TIMEOUT 600
                       ENVIRONMENT CHROMIUM=${CHROMIUM_PROGRAM} RESOURCE_LOCK web_build_folder)
  add_test(NAME web_incremental COMMAND ${CMAKE_SOURCE_DIR}/tests/web/incremental_check.sh ${CMAKE_BINARY_DIR}/web)
  set_tests_properties(web_incremental PROPERTIES FIXTURES_REQUIRED web_page_built LABELS no-sanitizer TIMEOUT 600
                       RESOURCE_LOCK web_build_folder)
endif()

# The greeting maker page in headless Chromium, used as a person would
# (tests/web/maker_test.js): web_build makes web/maker.html next to the
# greeting page it carries; maker_page drives it (about five minutes).
if(TEST web_build)
  add_test(NAME maker_page COMMAND ${NODE_PROGRAM} ${CMAKE_SOURCE_DIR}/tests/web/maker_test.js
           ${CMAKE_BINARY_DIR}/web/maker.html $<TARGET_FILE:wobix-frame-renderer> $<TARGET_FILE:wobix-xm>
           ${CMAKE_SOURCE_DIR}/data ${CMAKE_SOURCE_DIR}/VERSION)
  set_tests_properties(maker_page PROPERTIES FIXTURES_REQUIRED web_page_built LABELS no-sanitizer TIMEOUT 900
                       ENVIRONMENT CHROMIUM=${CHROMIUM_PROGRAM} RESOURCE_LOCK web_build_folder)
endif()

# The maker's live preview in headless Chromium (tests/web/preview_test.js):
# the sandboxed frame, every change swapped into the running greeting (no
# start over, no loading bar, the sound against wobix-xm render across the
# changes), a refused file, Pause and Mute (about a minute).
if(TEST web_build)
  add_test(NAME maker_preview COMMAND ${NODE_PROGRAM} ${CMAKE_SOURCE_DIR}/tests/web/preview_test.js
           ${CMAKE_BINARY_DIR}/web/maker.html $<TARGET_FILE:wobix-xm> ${CMAKE_SOURCE_DIR}/data)
  set_tests_properties(maker_preview PROPERTIES FIXTURES_REQUIRED web_page_built LABELS no-sanitizer TIMEOUT 600
                       ENVIRONMENT CHROMIUM=${CHROMIUM_PROGRAM} RESOURCE_LOCK web_build_folder)
endif()

# Every page's Content-Security-Policy (tests/web/policy_test.js): the
# greeting page, a saved greeting, the maker with its preview and the video
# page work while a fetch, an XMLHttpRequest and an image to a server the
# test runs on 127.0.0.1 reach nothing (under a minute).
if(TEST web_build)
  add_test(NAME web_policy COMMAND ${NODE_PROGRAM} ${CMAKE_SOURCE_DIR}/tests/web/policy_test.js ${CMAKE_BINARY_DIR}/web)
  set_tests_properties(web_policy PROPERTIES FIXTURES_REQUIRED web_page_built LABELS no-sanitizer TIMEOUT 300
                       ENVIRONMENT CHROMIUM=${CHROMIUM_PROGRAM} RESOURCE_LOCK web_build_folder)
endif()

# The maker with the media people bring (tests/web/maker_media_test.js):
# HEIC photos (upright, 12 megapixels, damaged), transparent pictures, lines
# with characters no font draws, in two font setups (about a minute). Needs
# heif-enc, exiftool and Python's fontTools (scripts/install-deps web).
find_program(HEIF_ENC_PROGRAM heif-enc)
if(TEST web_build AND HEIF_ENC_PROGRAM)
  add_test(NAME maker_media COMMAND ${NODE_PROGRAM} ${CMAKE_SOURCE_DIR}/tests/web/maker_media_test.js
           ${CMAKE_BINARY_DIR}/web/maker.html)
  set_tests_properties(maker_media PROPERTIES FIXTURES_REQUIRED web_page_built LABELS no-sanitizer TIMEOUT 600
                       ENVIRONMENT CHROMIUM=${CHROMIUM_PROGRAM} RESOURCE_LOCK web_build_folder)
endif()

# "Save video" in the maker in headless Chromium (tests/web/video_test.js):
# web_build also makes the web video's script (webvideo/: WebAssembly with
# mediabunny) inside web/maker.html; one photo, a 6-second MP4 that ffprobe,
# ffmpeg, the frame renderer and wobix-xm check, Cancel, no WebCodecs (about
# five minutes). Needs webvideo's npm packages and ffmpeg (scripts/install-deps web).
find_program(FFMPEG_PROGRAM ffmpeg)
find_program(FFPROBE_PROGRAM ffprobe)
if(TEST web_build AND FFMPEG_PROGRAM AND FFPROBE_PROGRAM AND EXISTS ${CMAKE_SOURCE_DIR}/webvideo/node_modules/mediabunny)
  add_test(NAME web_video COMMAND ${NODE_PROGRAM} ${CMAKE_SOURCE_DIR}/tests/web/video_test.js
           ${CMAKE_BINARY_DIR}/web/maker.html $<TARGET_FILE:wobix-frame-renderer> $<TARGET_FILE:wobix-xm>
           ${CMAKE_SOURCE_DIR}/data)
  set_tests_properties(web_video PROPERTIES FIXTURES_REQUIRED web_page_built LABELS no-sanitizer TIMEOUT 900
                       ENVIRONMENT CHROMIUM=${CHROMIUM_PROGRAM} RESOURCE_LOCK web_build_folder)
  # The same in web/video.html, the greeting of data/ with the two controls.
  add_test(NAME web_video_page COMMAND ${NODE_PROGRAM} ${CMAKE_SOURCE_DIR}/tests/web/video_test.js
           ${CMAKE_BINARY_DIR}/web/video.html $<TARGET_FILE:wobix-frame-renderer> $<TARGET_FILE:wobix-xm>
           ${CMAKE_SOURCE_DIR}/data)
  set_tests_properties(web_video_page PROPERTIES FIXTURES_REQUIRED web_page_built LABELS no-sanitizer TIMEOUT 900
                       ENVIRONMENT CHROMIUM=${CHROMIUM_PROGRAM} RESOURCE_LOCK web_build_folder)
endif()

# The npm package wobix-player (lib/npm/), packed by web_build as
# web/wobix-player-<version>.tgz: installed offline into an empty folder and
# run in Node.js and headless Chromium (tests/web/npm_package_test.js; the
# release stage runs it again on dist/'s tarball).
if(TEST web_build)
  add_test(NAME npm_package COMMAND ${NODE_PROGRAM} ${CMAKE_SOURCE_DIR}/tests/web/npm_package_test.js
           ${CMAKE_BINARY_DIR}/web/wobix-player-${PROJECT_VERSION}.tgz $<TARGET_FILE:wobix-xm> ${CMAKE_SOURCE_DIR}/data/102.xm)
  set_tests_properties(npm_package PROPERTIES FIXTURES_REQUIRED web_page_built LABELS no-sanitizer TIMEOUT 600
                       ENVIRONMENT CHROMIUM=${CHROMIUM_PROGRAM} RESOURCE_LOCK web_build_folder)
endif()

# The maker's occasions (tests/web/occasions_test.js): each occasion in the
# running preview (its background, its tune playing, the name in its words),
# Birthday without a name the built-in greeting again, a refused name, and a
# saved page against make-greeting --occasion --web with the same choices
# (a few minutes).
if(TEST web_build AND TARGET make-greeting)
  add_test(NAME maker_occasions COMMAND ${NODE_PROGRAM} ${CMAKE_SOURCE_DIR}/tests/web/occasions_test.js
           ${CMAKE_BINARY_DIR}/web/maker.html $<TARGET_FILE:make-greeting> $<TARGET_FILE:wobix-xm>
           ${CMAKE_SOURCE_DIR}/data)
  set_tests_properties(maker_occasions PROPERTIES FIXTURES_REQUIRED web_page_built LABELS no-sanitizer TIMEOUT 900
                       ENVIRONMENT CHROMIUM=${CHROMIUM_PROGRAM} RESOURCE_LOCK web_build_folder)
endif()
