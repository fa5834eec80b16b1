# The greeting video (video/, tools/greeting-video): options, length, clock and fade
# rules and the failures that leave nothing behind (tests/video_test.cpp);
# end to end, the encoded MP4 decoded again and compared with the frame
# renderer's frames and the player's sound (tests/e2e/video.sh).
if(TARGET wobix_video)
  wobix_add_test(video_test LIBS wobix_video)
endif()
if(WOBIX_DEMO AND TARGET greeting-video AND TARGET wobix-frame-renderer AND TARGET make-greeting)
  add_test(NAME video_e2e COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/video.sh $<TARGET_FILE:greeting-video>
           $<TARGET_FILE:wobix-frame-renderer> $<TARGET_FILE:wobix-xm> $<TARGET_FILE:make-greeting> ${CMAKE_SOURCE_DIR})
  set_tests_properties(video_e2e PROPERTIES LABELS no-sanitizer TIMEOUT 600)
endif()
