# Asset preparation: decoders, sprite and resource access over the headless back end.
if(TARGET wobix_assets AND TARGET wobix_platform_headless)
  wobix_add_test(assets_test LIBS wobix_assets wobix_platform_headless)
endif()
