# Scene rendering: timelines, quads and particle maths; one frame over the
# headless back end; the drawing routines in an offscreen Mesa context when
# OSMesa is there (it must come first on the link line so that the GL calls,
# GLU's included, reach it).
find_library(OSMESA_LIBRARY OSMesa)
if(TARGET wobix_scene AND TARGET wobix_platform_headless)
  if(OSMESA_LIBRARY)
    wobix_add_test(scene_test LIBS ${OSMESA_LIBRARY} wobix_scene wobix_platform_headless)
    target_compile_definitions(scene_test PRIVATE WOBIX_OSMESA)
  else()
    wobix_add_test(scene_test LIBS wobix_scene wobix_platform_headless)
  endif()
endif()

# Frames drawn offscreen at chosen clock values, checked pixel by pixel.
if(WOBIX_DEMO AND TARGET wobix-frame-renderer)
  add_test(NAME scene_frames COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/scene_frames.sh
           $<TARGET_FILE:wobix-frame-renderer> ${CMAKE_SOURCE_DIR})
  set_tests_properties(scene_frames PROPERTIES LABELS no-sanitizer TIMEOUT 300)
endif()

# The running demo's scene on its own X server.
if(WOBIX_DEMO AND TARGET wobix)
  add_test(NAME scene_demo COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/scene_demo.sh $<TARGET_FILE:wobix> ${CMAKE_SOURCE_DIR})
  set_tests_properties(scene_demo PROPERTIES LABELS no-sanitizer TIMEOUT 180)
endif()
