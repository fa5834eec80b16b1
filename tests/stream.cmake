wobix_add_test(stream_test LIBS wobix_stream)
