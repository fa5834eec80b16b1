# greeting/occasions/: every occasion's pictures, tune (loaded and rendered by
# the demo's own player, its lead's melody read back from the patterns),
# words with and without a name, names, codes and the C surface.
if(TARGET wobix_occasions AND TARGET wobix_songrender AND TARGET wobix_music AND TARGET wobix_platform_headless)
  wobix_add_test(occasions_test LIBS wobix_occasions wobix_songrender wobix_music wobix_engine wobix_mixer wobix_module
                 wobix_stream wobix_platform_headless PREFIX occasions.)
endif()
