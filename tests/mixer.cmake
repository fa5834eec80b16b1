# The mixer: voices, output sizes, tempo and the block mixer (no threads), and
# playback control with the mixing thread (threads: also under ThreadSanitizer).
if(TARGET wobix_mixer AND TARGET wobix_stream)
  wobix_add_test(mixer_test LIBS wobix_mixer wobix_stream)
endif()
if(TARGET wobix_mixer AND TARGET wobix_platform_headless)
  wobix_add_test(playback_test LIBS wobix_mixer wobix_stream wobix_platform_headless LABELS threads)
endif()
