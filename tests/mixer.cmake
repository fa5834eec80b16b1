# The mixer: voices, output sizes, tempo and the block mixer (no threads), and
# playback control with the mixing thread (threads: also under ThreadSanitizer).
if(TARGET wobix_mixer AND TARGET wobix_stream)
  wobix_add_test(mixer_test LIBS wobix_mixer wobix_stream)
endif()
if(TARGET wobix_mixer AND TARGET wobix_platform_headless)
  wobix_add_test(playback_test LIBS wobix_mixer wobix_stream wobix_platform_headless LABELS threads)
endif()
# wobix-xm render and play run as a user runs them, with the golden render of
# the embedded tune (refresh its hash whenever the tune or the sound changes).
if(TARGET wobix-xm AND TARGET wobix_platform_headless AND TARGET wobix_music)
  wobix_add_test(mixer_tool_test LIBS wobix_music wobix_engine wobix_mixer wobix_module wobix_stream
                 wobix_platform_headless wobix_xmwrite)
  add_dependencies(mixer_tool_test wobix-xm)
endif()
