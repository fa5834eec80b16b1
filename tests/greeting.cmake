# make-greeting (tools/make-greeting): regenerates the data into a temporary
# folder and compares it with data/, checks layouts and content, the user's
# material and every bad input (tests/greeting_test.cpp).
if(TARGET make-greeting AND TARGET wobix_module)
  wobix_add_test(greeting_test LIBS wobix_greeting wobix_module)
  add_dependencies(greeting_test make-greeting)
endif()
