# The Windows build. The 64-bit play position of the wave-out device is pure
# arithmetic and is checked here on Linux; the programs themselves
# (build-win/wobix.exe and wobix-xm.exe, made by scripts/build-windows) are
# checked under Wine on their own Xvfb, when the cross compiler and Wine are
# installed (scripts/install-deps windows).
#   windows_sound_check the sound comparison of windows_audio, on made captures
#   windows_standalone  imports, subsystems and the RAWDATA resources
#   windows_prefix      the one Wine prefix every Wine test of the run shares
#   windows_question    Cancel, No (window, title, centred), Yes without an
#                       800 x 600 mode (the Damn box); Escape; exit codes
#   windows_fullscreen  Yes on an 800 x 600 screen, loading bar, the scene, F12
#   windows_audio       the sound from the wave-out device through PulseAudio
#                       against wobix-xm render of the embedded tune
#   windows_silent      no audio device: the demo runs silently
#   windows_xm          wobix-xm.exe render equals the Linux render; bad input
#   windows_exit        24 exits by Escape while it plays, on a busy core: each
#                       ends by itself with exit code 0
# The Wine tests share the prefix, so they run one at a time (RESOURCE_LOCK).
wobix_add_test(windows_position_test LIBS)
# The comparison windows_audio makes, on captures made from the reference:
# Wine's start-up skip and dropouts pass, each fault fails its own check.
if(TARGET wobix-xm)
  add_test(NAME windows_sound_check COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/e2e/windows_sound_test.py
                                            $<TARGET_FILE:wobix-xm> ${CMAKE_SOURCE_DIR})
  set_tests_properties(windows_sound_check PROPERTIES LABELS no-sanitizer TIMEOUT 120)
endif()

find_program(WOBIX_MINGW_CXX x86_64-w64-mingw32-g++-posix)
find_program(WOBIX_WINE wine)
set(WOBIX_WINDOWS_BUILD ${CMAKE_SOURCE_DIR}/build-win CACHE PATH "The cross-compiled Windows build (scripts/build-windows)")
if(NOT WOBIX_DEMO OR NOT WOBIX_MINGW_CXX OR NOT WOBIX_WINE)
  return()
endif()

set(windows_e2e ${CMAKE_CURRENT_SOURCE_DIR}/e2e)
set(wine_prefix ${CMAKE_BINARY_DIR}/windows-wine/prefix)

add_test(NAME windows_standalone COMMAND ${windows_e2e}/windows_standalone.sh ${WOBIX_WINDOWS_BUILD} ${CMAKE_SOURCE_DIR})
set_tests_properties(windows_standalone PROPERTIES LABELS "no-sanitizer;windows" TIMEOUT 60)

add_test(NAME windows_prefix COMMAND ${windows_e2e}/windows_prefix.sh ${wine_prefix})
set_tests_properties(windows_prefix PROPERTIES LABELS "no-sanitizer;windows" TIMEOUT 180 FIXTURES_SETUP wobix_wine
                                               RESOURCE_LOCK wobix_wine)

set(wine_tests windows_question windows_fullscreen windows_silent windows_exit)
add_test(NAME windows_question COMMAND ${windows_e2e}/windows_question.sh ${wine_prefix} ${WOBIX_WINDOWS_BUILD})
add_test(NAME windows_fullscreen COMMAND ${windows_e2e}/windows_fullscreen.sh ${wine_prefix} ${WOBIX_WINDOWS_BUILD}
                                         ${CMAKE_SOURCE_DIR})
add_test(NAME windows_silent COMMAND ${windows_e2e}/windows_silent.sh ${wine_prefix} ${WOBIX_WINDOWS_BUILD})
add_test(NAME windows_exit COMMAND ${windows_e2e}/windows_exit.sh ${wine_prefix} ${WOBIX_WINDOWS_BUILD})
if(TARGET wobix-xm)
  add_test(NAME windows_audio COMMAND ${windows_e2e}/windows_audio.sh ${wine_prefix} ${WOBIX_WINDOWS_BUILD}
                                      $<TARGET_FILE:wobix-xm> ${CMAKE_SOURCE_DIR})
  add_test(NAME windows_xm COMMAND ${windows_e2e}/windows_xm.sh ${wine_prefix} ${WOBIX_WINDOWS_BUILD}
                                   $<TARGET_FILE:wobix-xm> ${CMAKE_SOURCE_DIR})
  list(APPEND wine_tests windows_audio windows_xm)
endif()
set_tests_properties(${wine_tests} PROPERTIES LABELS "no-sanitizer;windows" TIMEOUT 180 FIXTURES_REQUIRED wobix_wine
                                              RESOURCE_LOCK wobix_wine)
