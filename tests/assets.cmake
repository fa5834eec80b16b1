# Asset preparation: decoders, sprite and resource access over the headless
# back end; texture creation in an offscreen Mesa context when OSMesa is there
# (first on the link line, so that GLU's GL calls reach it too).
find_library(OSMESA_LIBRARY OSMesa)
if(TARGET wobix_assets AND TARGET wobix_platform_headless)
  if(OSMESA_LIBRARY)
    wobix_add_test(assets_test LIBS ${OSMESA_LIBRARY} wobix_assets wobix_platform_headless)
    target_compile_definitions(assets_test PRIVATE WOBIX_OSMESA)
  else()
    wobix_add_test(assets_test LIBS wobix_assets wobix_platform_headless)
  endif()
endif()
