# The XM reader on modules built by xmwrite (tests/module_test.cpp), and the
# wobix-xm tool run on such modules as a user runs it (tests/module_tool_test.cpp).
wobix_add_test(module_test LIBS wobix_module wobix_xmwrite)
if(TARGET wobix-xm)
  wobix_add_test(module_tool_test LIBS wobix_xmwrite)
  add_dependencies(module_tool_test wobix-xm)
endif()
if(TARGET wobix_music AND TARGET wobix_engine AND TARGET wobix_mixer)
  wobix_add_test(module_loadsong_test LIBS wobix_music wobix_engine wobix_mixer wobix_module wobix_xmwrite
                 LABELS threads)
endif()
