# The XM reader on modules built by xmwrite (tests/module_test.cpp).
wobix_add_test(module_test LIBS wobix_module wobix_xmwrite)
