# Hardening: regression cases for every fault the sanitizers, the fuzz targets
# and the soak found (tests/hardening_test.cpp), and the soak variant of the
# demo that scripts/soak runs (tests/soak/refill_lead_report.cpp).
if(TARGET wobix_music AND TARGET wobix_xmwrite)
  wobix_add_test(hardening_test LIBS wobix_music wobix_engine wobix_mixer wobix_module wobix_stream wobix_xmwrite)
endif()

# wobix_soak: the demo as app/ builds it, with the refill-lead reporter wrapped
# around StartMusic and EndProcess at link time.
if(WOBIX_DEMO AND TARGET wobix AND TARGET wobix_data AND COMMAND wobix_add_demo)
  wobix_add_demo(wobix_soak wobix_data)
  target_sources(wobix_soak PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/soak/refill_lead_report.cpp)
  target_link_options(wobix_soak PRIVATE -Wl,--wrap=_Z10StartMusict -Wl,--wrap=_Z10EndProcessi)
  set_target_properties(wobix_soak PROPERTIES EXCLUDE_FROM_ALL ON)
endif()
