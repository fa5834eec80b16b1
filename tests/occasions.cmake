# greeting/occasions/: every occasion's pictures, tune (loaded and rendered by
# the demo's own player, its lead's melody read back from the patterns),
# words with and without a name, names, codes and the C surface.
if(TARGET wobix_occasions AND TARGET wobix_songrender AND TARGET wobix_music AND TARGET wobix_platform_headless)
  wobix_add_test(occasions_test LIBS wobix_occasions wobix_songrender wobix_music wobix_engine wobix_mixer wobix_module
                 wobix_stream wobix_platform_headless PREFIX occasions.)
endif()

# The same bytes in the maker's WebAssembly: the library built with em++ and
# run under Node.js against the native build (about half a minute).
find_program(EMXX_PROGRAM em++)
find_program(NODE_PROGRAM node)
if(TARGET wobix_occasions AND EMXX_PROGRAM AND NODE_PROGRAM AND NOT WOBIX_SANITIZE)
  add_executable(occasions_bytes ${CMAKE_CURRENT_SOURCE_DIR}/occasions_bytes.cpp)
  target_link_libraries(occasions_bytes PRIVATE wobix_occasions)
  add_test(NAME occasions_wasm COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/occasions_wasm_check.sh ${CMAKE_SOURCE_DIR}
           ${CMAKE_BINARY_DIR} $<TARGET_FILE:occasions_bytes>)
  set_tests_properties(occasions_wasm PROPERTIES LABELS no-sanitizer TIMEOUT 600)
endif()
