# greeting/ (the greeting's data between the tools and the player) and
# make-greeting (tools/make-greeting).
#   greeting_data_test   names and ids, the title rule, files, the data block,
#                        the data folder, the shared files' places, the rules
#   greeting_record_test the maker's record (resource 150): written, read, refused
#   greeting_block_test  the data block in C++ and in JavaScript (Node.js):
#                        each reads what the other writes; both refuse alike
#   greeting_tool_test   make-greeting's command line, --from-page and its round
#                        trip, an installed copy in a temporary prefix
# Every test's name starts with "greeting" (ctest -R greeting runs them all).
#   greeting_occasions_test  make-greeting --occasion, --name, --language,
#                        --list-occasions as a user runs them; every line of
#                        every occasion fits its strip in every language
#   greeting_test        make-greeting: regenerates the data into a temporary
#                        folder and compares it with data/, checks layouts and
#                        content, the user's material and every bad input
if(TARGET wobix_greeting_page)
  wobix_add_test(greeting_data_test LIBS wobix_greeting_page PREFIX greeting_data.)
  wobix_add_test(greeting_record_test LIBS wobix_greeting_data PREFIX greeting_record.)
  find_program(NODE_PROGRAM node)
  if(NODE_PROGRAM)
    wobix_add_test(greeting_block_test LIBS wobix_greeting_page PREFIX greeting_block.)
    target_compile_definitions(greeting_block_test PRIVATE WOBIX_NODE="${NODE_PROGRAM}")
  endif()
endif()
if(TARGET make-greeting AND TARGET wobix_module)
  wobix_add_test(greeting_test LIBS wobix_greeting wobix_module PREFIX greeting.)
  add_dependencies(greeting_test make-greeting)
  wobix_add_test(greeting_tool_test LIBS wobix_greeting_page PREFIX greeting_tool.)
  wobix_add_test(greeting_occasions_test LIBS wobix_greeting PREFIX greeting_occasions.)
  add_dependencies(greeting_occasions_test make-greeting)
  add_dependencies(greeting_tool_test make-greeting)
endif()
