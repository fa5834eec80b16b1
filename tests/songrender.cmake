# songrender: FindSongEnd, RenderSong's spans and the WAV header, on small
# modules built with xmwrite (tests/songrender_test.cpp).
if(TARGET wobix_songrender AND TARGET wobix_music AND TARGET wobix_xmwrite AND TARGET wobix_platform_headless)
  wobix_add_test(songrender_test LIBS wobix_songrender wobix_music wobix_engine wobix_mixer wobix_module wobix_stream
                 wobix_platform_headless wobix_xmwrite)
endif()
