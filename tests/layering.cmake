# A source check: SDL and the operating system are reached only from platform/.
add_test(NAME layering_check COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/layering_check.sh ${CMAKE_SOURCE_DIR})
