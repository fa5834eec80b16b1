# The npm package wobix-player (web build only; included by lib/package.cmake):
# the C API over the player compiled to WebAssembly inside one ES module
# (wobix_wasm.js: -sMODULARIZE -sEXPORT_ES6, the WebAssembly inlined by
# -sSINGLE_FILE, so nothing is fetched), under the hand-written index.js
# (openModule, the player, play() on an AudioWorklet) with its TypeScript
# declarations, packed by `npm pack` as build-web/wobix-player-<version>.tgz.
find_program(NPM_PROGRAM npm)
if(NOT NPM_PROGRAM)
  message(STATUS "lib/npm: npm not found (scripts/install-deps web), no wobix-player package")
  return()
endif()
set(npm_source ${CMAKE_CURRENT_LIST_DIR})
set(npm_stage ${CMAKE_CURRENT_BINARY_DIR}/npm/package)
set(WOBIX_NPM_TARBALL ${CMAKE_BINARY_DIR}/wobix-player-${PROJECT_VERSION}.tgz)

set(api_functions wobix_version wobix_open wobix_close wobix_render_s16 wobix_render_f32 wobix_duration
                  wobix_set_repeat wobix_seek wobix_position wobix_order wobix_row wobix_rate wobix_title wobix_warning
                  wobix_channels
                  wobix_set_mute wobix_set_gain wobix_set_stereo)
add_executable(wobix_npm_wasm $<TARGET_OBJECTS:wobix_api>)
target_link_libraries(wobix_npm_wasm PRIVATE wobix_api)
wobix_web_program(wobix_npm_wasm EXPORT_NAME createWobixWasm EXPORTS ${api_functions} malloc free
                  RUNTIME_METHODS UTF8ToString)
# An ES module (import createWobixWasm from './wobix_wasm.js') that runs in
# Node.js too: -sENVIRONMENT=web leaves out emscripten's Node.js set-up,
# which needs require() and takes over the process's error handlers, and the
# inlined WebAssembly needs no file access; no file system at all.
target_link_options(wobix_npm_wasm PRIVATE -sEXPORT_ES6=1 -sFILESYSTEM=0)
set_target_properties(wobix_npm_wasm PROPERTIES OUTPUT_NAME wobix_wasm SUFFIX .js)

configure_file(${npm_source}/package.json.in ${CMAKE_CURRENT_BINARY_DIR}/npm/package.json @ONLY)
set(npm_files ${npm_source}/index.js ${npm_source}/index.d.ts ${npm_source}/README.md ${CMAKE_SOURCE_DIR}/LICENSE
              ${CMAKE_CURRENT_BINARY_DIR}/npm/package.json)
add_custom_command(
  OUTPUT ${WOBIX_NPM_TARBALL}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${npm_stage}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${npm_stage}
  COMMAND ${CMAKE_COMMAND} -E copy ${npm_files} $<TARGET_FILE:wobix_npm_wasm> ${npm_stage}/
  COMMAND ${CMAKE_COMMAND} -E chdir ${npm_stage} ${NPM_PROGRAM} pack --pack-destination ${CMAKE_BINARY_DIR} --offline
          --ignore-scripts --loglevel=error > ${CMAKE_CURRENT_BINARY_DIR}/npm/pack.log
  DEPENDS ${npm_files} wobix_npm_wasm
  COMMENT "npm pack wobix-player-${PROJECT_VERSION}.tgz")
add_custom_target(wobix_npm_package ALL DEPENDS ${WOBIX_NPM_TARBALL})
