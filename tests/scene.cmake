# Scene rendering: timelines, quads and particle maths; one frame over the headless back end.
if(TARGET wobix_scene AND TARGET wobix_platform_headless)
  wobix_add_test(scene_test LIBS wobix_scene wobix_platform_headless)
endif()
