# The C API (lib/wobix.h) against wobix-xm (tests/library_test.cpp), and
# players as values: two at once on two threads and taking turns on one
# (tests/player_threads_test.cpp; threads: also under ThreadSanitizer).
if(TARGET wobix_api AND TARGET wobix_xmwrite)
  wobix_add_test(player_threads_test LIBS wobix_api wobix_songrender wobix_xmwrite LABELS threads)
  if(TARGET wobix-xm)
    wobix_add_test(library_test LIBS wobix_api wobix_xmwrite)
    add_dependencies(library_test wobix-xm)
  endif()
endif()
