# Playback engine: sequencer, effects, modulators, envelopes and the voice
# update, over tiny Songs built in memory and an output on a silent device.
if(TARGET wobix_engine)
  foreach(name engine_sequencer_test engine_effects_test engine_pitch_test engine_voice_test)
    wobix_add_test(${name} LIBS wobix_engine wobix_mixer wobix_module wobix_stream)
  endforeach()
  if(TARGET wobix_xmwrite)
    wobix_add_test(engine_playback_test LIBS wobix_engine wobix_mixer wobix_module wobix_stream wobix_xmwrite)
  endif()
endif()
