# wobix_embed_resources(<target> IDS <id>... FILES <file>... [CUT_ID <id> CUT_BYTES <n>])
# A static library that assembles each file into the executable as the
# resource of the id beside it, with .incbin (no generated arrays, so several
# MB of data cost the build next to nothing), and the table the platform back
# end looks the resources up in (platform/embedded.h). With CUT_ID, that
# resource keeps only its first CUT_BYTES bytes (.incbin's count): the tests'
# demos with a short resource. The generated files go to the target's own
# folder of the current binary directory.
function(wobix_embed_resources target)
  cmake_parse_arguments(arg "" "CUT_ID;CUT_BYTES" "IDS;FILES" ${ARGN})
  set(asm "// Generated for ${target} by cmake/embedded_data.cmake: the embedded resources.\n.section .rodata\n")
  set(table "// Generated for ${target} by cmake/embedded_data.cmake.\n#include \"platform/embedded.h\"\n\n")
  set(entries "")
  foreach(id file IN ZIP_LISTS arg_IDS arg_FILES)
    set(include "\"${file}\"")
    if(DEFINED arg_CUT_ID AND id STREQUAL arg_CUT_ID)
      set(include "\"${file}\", 0, ${arg_CUT_BYTES}")
    endif()
    string(APPEND asm ".balign 16\n.global wobix_resource_${id}_begin\nwobix_resource_${id}_begin:\n.incbin ${include}\n.global wobix_resource_${id}_end\nwobix_resource_${id}_end:\n.byte 0\n")
    string(APPEND table "extern \"C\" const uint8_t wobix_resource_${id}_begin[];\nextern \"C\" const uint8_t wobix_resource_${id}_end[];\n")
    string(APPEND entries "    {${id}, wobix_resource_${id}_begin, wobix_resource_${id}_end},\n")
  endforeach()
  string(APPEND asm ".section .note.GNU-stack,\"\",@progbits\n")
  string(APPEND table "\nstatic const EmbeddedResource kResources[] = {\n${entries}};\n\nconst EmbeddedResource* EmbeddedResources(size_t* count) {\n    *count = sizeof kResources / sizeof kResources[0];\n    return kResources;\n}\n")
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target})
  file(CONFIGURE OUTPUT ${dir}/embedded.S CONTENT "${asm}")
  file(CONFIGURE OUTPUT ${dir}/embedded_table.cpp CONTENT "${table}")
  set_source_files_properties(${dir}/embedded.S PROPERTIES OBJECT_DEPENDS "${arg_FILES}")
  add_library(${target} STATIC ${dir}/embedded.S ${dir}/embedded_table.cpp)
endfunction()
