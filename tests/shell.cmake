# The application shell: its unit tests against the headless back end, and the
# end-to-end scripts that run the real demo under Xvfb (tests/e2e/shell_*.sh).
if(TARGET wobix_shell AND TARGET wobix_platform_headless)
  # The platform comes after everything that calls it: static libraries are
  # searched in order.
  wobix_add_test(app_test LIBS wobix_shell wobix_scene wobix_assets wobix_music wobix_xmwrite wobix_platform_headless)
endif()

if(NOT WOBIX_DEMO OR NOT TARGET wobix)
  return()
endif()

# wobix_add_replaced_data(<target> <id> <file>): the embedded data as data/
# builds it, but with resource <id> taken from <file> (added when data/ has none).
function(wobix_add_replaced_data target replaced_id replacement)
  set(ids ${WOBIX_DATA_IDS})
  set(files ${WOBIX_DATA_FILES})
  list(FIND ids ${replaced_id} at)
  if(at EQUAL -1)
    list(APPEND ids ${replaced_id})
    list(APPEND files ${replacement})
  else()
    list(REMOVE_AT files ${at})
    list(INSERT files ${at} ${replacement})
  endif()
  wobix_embed_resources(${target} IDS ${ids} FILES ${files})
endfunction()

# A greeting's own title (resource 140): UTF-8 with an emoji, CJK and Hebrew.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/own-title/140.txt "Mia turns 7 🎈 生日 שמח")
wobix_add_replaced_data(wobix_data_own_title 140 ${CMAKE_CURRENT_BINARY_DIR}/own-title/140.txt)
wobix_add_demo(wobix_own_title wobix_data_own_title)

# Strip slot 1 (resource 135) cut to half its layout: the start-up gets past
# the background, the photos and the sprite, then stops at the strips.
wobix_embed_resources(wobix_data_short_strip IDS ${WOBIX_DATA_IDS} FILES ${WOBIX_DATA_FILES} CUT_ID 135 CUT_BYTES 150000)
wobix_add_demo(wobix_short_data wobix_data_short_strip)

set(e2e ${CMAKE_CURRENT_SOURCE_DIR}/e2e)
foreach(script cancel windowed loading_f12 fullscreen fullscreen_larger fullscreen_small no_display no_gl)
  add_test(NAME shell_${script} COMMAND bash ${e2e}/shell_${script}.sh $<TARGET_FILE:wobix>)
endforeach()
add_test(NAME shell_short_data COMMAND bash ${e2e}/shell_short_data.sh $<TARGET_FILE:wobix_short_data>)
add_test(NAME shell_own_title COMMAND bash ${e2e}/shell_own_title.sh $<TARGET_FILE:wobix_own_title>
                                      ${CMAKE_CURRENT_BINARY_DIR}/own-title/140.txt)
add_test(NAME shell_run_demo_headless
         COMMAND bash ${e2e}/shell_run_demo_headless.sh ${CMAKE_SOURCE_DIR}/scripts/run-demo $<TARGET_FILE:wobix>)
set_tests_properties(shell_cancel shell_windowed shell_loading_f12 shell_fullscreen shell_fullscreen_larger
                     shell_fullscreen_small shell_no_display shell_no_gl shell_short_data shell_own_title
                     shell_run_demo_headless
                     PROPERTIES LABELS no-sanitizer TIMEOUT 120)
