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
  # threads: RenderEqualsTheDemosThreadedPlayback runs the mixing thread.
  wobix_add_test(mixer_tool_test LIBS wobix_music wobix_engine wobix_mixer wobix_module wobix_stream
                 wobix_platform_headless wobix_xmwrite LABELS threads)
  add_dependencies(mixer_tool_test wobix-xm)
endif()
# End to end: the running demo's sound, captured through SDL's disk audio
# driver, equals wobix-xm render of the embedded tune.
if(WOBIX_DEMO AND TARGET wobix AND TARGET wobix-xm)
  add_test(NAME mixer_audio_capture COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/audio_capture.sh
           $<TARGET_FILE:wobix> $<TARGET_FILE:wobix-xm> ${CMAKE_SOURCE_DIR})
  set_tests_properties(mixer_audio_capture PROPERTIES LABELS no-sanitizer TIMEOUT 120)
endif()
# StartMusic over the headless back end (the music start-up joins mixer,
# loader, assets and the platform's audio device).
if(TARGET wobix_music AND TARGET wobix_platform_headless)
  wobix_add_test(start_music_test LIBS wobix_music wobix_assets wobix_engine wobix_mixer wobix_module wobix_stream
                 wobix_platform_headless wobix_xmwrite LABELS threads)
endif()
# Every mixing path this processor has against the scalar reference, bit for bit.
if(TARGET wobix_mixer AND TARGET wobix_stream)
  wobix_add_test(mixer_paths_test LIBS wobix_mixer wobix_stream)
endif()
