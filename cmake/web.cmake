# The web build: the greeting as one self-contained page, build-web/wobix.html
# (the program as WebAssembly inside its JavaScript, the data, the page's
# script), made by emscripten's own CMake toolchain from the same
# CMakeLists.txt files as the native build:
#
#   NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B build-web -G Ninja
#   cmake --build build-web          (what `make web` and scripts/build-web do)
#
# Ninja recompiles what changed, then relinks the program and reassembles the
# pages that carry it. The top-level CMakeLists.txt includes this file before
# the library folders (their compile flags) and calls wobix_add_web_folders()
# after app/ (which adds the demo's page, wobix_add_demo_page); tools, tests
# and benchmarks stay out of the web build.
#
# Another page in the same build (the maker's: maker/CMakeLists.txt):
#   - wobix_add_web_folders() adds each folder of WOBIX_WEB_FOLDERS (webvideo, maker)
#     that has a CMakeLists.txt; there `if(EMSCRIPTEN)` chooses the web part.
#     The libraries (wobix_stream, wobix_module, wobix_mixer, wobix_engine,
#     wobix_music, wobix_assets, wobix_scene, wobix_greeting_data) and the
#     greeting page's target (wobix_page) exist by then.
#   - wobix_web_program(<target> EXPORT_NAME <name> EXPORTS <function>...
#                       [ASYNCIFY] [WEBGL] [RUNTIME_METHODS <name>...])
#     gives an add_executable() target the link flags of a program a page
#     inlines: one .js with the WebAssembly inside (-sSINGLE_FILE), made by
#     `<name>(moduleOptions)` (-sMODULARIZE), browser only, growing memory.
#   - wobix_web_page(<target> OUTPUT <page.html> TEMPLATE <template.html>
#                    [PROGRAM <executable target>] [DATA_DIR <folder>]
#                    [INLINE <NAME> <script|string|base64|text> <file>]...
#                    [DEPENDS <file or target>...])
#     assembles a page (cmake/assemble_page.mjs under Node.js) into one file
#     that works from file:// with no request: in the template, @NAME@ is
#     replaced by the file (script: JavaScript code, "</script" escaped;
#     string: a JavaScript string literal of its text; base64: its bytes;
#     text: as it is), @WOBIX_PROGRAM@ by the program, @WOBIX_DATA@ by the
#     data folder's block (greeting/data_block.js's block, gzip at level 9,
#     base64; put the data element before any inlined script, whose text may
#     name its marker) and
#     the <title> by its resource 140, @WOBIX_VERSION@ by the file VERSION.
#     <target> is an ALL target; the page is rebuilt when an input changes.
#   - wobix_web_objects(<target> <library>...) links libraries' objects in
#     the order given (the demo's program, so that its layout stays).
#   - WOBIX_GREETING_PAGE is the greeting page's file (target wobix_page), an
#     input for a page that carries it: INLINE GREETING_PAGE string
#     ${WOBIX_GREETING_PAGE} DEPENDS wobix_page.
#   - wobix_web_bundle(<file.js> ENTRY <module.js> GLOBAL <name>
#                      [EXPORTS <name>...] [DEPENDS <file>...] [TARGET <target>])
#     makes an ES module (greeting/data_block.js, the maker's own) and what it
#     imports one classic script (esbuild) that sets the global <name>, for
#     INLINE <NAME> script <file.js>; a page in another folder also names
#     the TARGET in its DEPENDS. WOBIX_DATA_BLOCK_SCRIPT (target
#     wobix_data_reader) is the greeting page's: greeting/data_block.js's
#     reader as the global `wobixDataBlock`; WOBIX_DATA_BLOCK_MODULE is
#     greeting/data_block.js.

find_program(NODE_PROGRAM node REQUIRED)
find_program(ESBUILD_PROGRAM esbuild REQUIRED)  # Debian's esbuild (scripts/install-deps web)

# Every object as the page's program wants it: -O2, and no fused multiply-add
# anywhere (the page's sound is wobix-xm render's, sample for sample). The
# build type adds nothing: the page is built one way.
set(CMAKE_BUILD_TYPE "" CACHE STRING "The web build is built one way (-O2)" FORCE)
add_compile_options(-O2 -ffp-contract=off)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/VERSION)

# emcc's JavaScript optimiser, run at the link, needs acorn, which Debian keeps
# in /usr/share/nodejs: every link runs with it, also from a plain `ninja`.
if(DEFINED ENV{NODE_PATH})
  set(WOBIX_WEB_NODE_PATH $ENV{NODE_PATH})
else()
  set(WOBIX_WEB_NODE_PATH /usr/share/nodejs)
endif()
set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK "${CMAKE_COMMAND} -E env NODE_PATH=${WOBIX_WEB_NODE_PATH}")

set(WOBIX_WEB_FOLDERS webvideo maker)
set(WOBIX_ASSEMBLE_PAGE ${CMAKE_SOURCE_DIR}/cmake/assemble_page.mjs)
set(WOBIX_GREETING_PAGE ${CMAKE_BINARY_DIR}/wobix.html)
set(WOBIX_DATA_BLOCK_MODULE ${CMAKE_SOURCE_DIR}/greeting/data_block.js)
set(WOBIX_DATA_BLOCK_SCRIPT ${CMAKE_BINARY_DIR}/scripts/data_block.js)

# wobix_web_program(<target> EXPORT_NAME <name> EXPORTS <function>... [ASYNCIFY]
#                   [WEBGL] [RUNTIME_METHODS <name>...])
function(wobix_web_program target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "ASYNCIFY;WEBGL" "EXPORT_NAME" "EXPORTS;RUNTIME_METHODS")
  if(NOT arg_EXPORT_NAME OR NOT arg_EXPORTS)
    message(FATAL_ERROR "wobix_web_program(${target}): EXPORT_NAME and EXPORTS are needed")
  endif()
  list(TRANSFORM arg_EXPORTS PREPEND _)
  list(JOIN arg_EXPORTS "," exports)
  set(options -O2 -sMODULARIZE=1 -sEXPORT_NAME=${arg_EXPORT_NAME} -sSINGLE_FILE=1 -sENVIRONMENT=web
              -sALLOW_MEMORY_GROWTH=1 -sEXPORTED_FUNCTIONS=${exports} -sEXIT_RUNTIME=0)
  if(arg_RUNTIME_METHODS)
    list(JOIN arg_RUNTIME_METHODS "," methods)
    list(APPEND options -sEXPORTED_RUNTIME_METHODS=${methods})
  endif()
  if(arg_ASYNCIFY)
    list(APPEND options -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536)
  endif()
  if(arg_WEBGL)
    list(APPEND options -sMIN_WEBGL_VERSION=1 -sMAX_WEBGL_VERSION=1)
  endif()
  # The WebAssembly is read from inside the program, never fetched (platform/web/program_prefix.js).
  set(prefix ${CMAKE_SOURCE_DIR}/platform/web/program_prefix.js)
  list(APPEND options --pre-js ${prefix})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${prefix})
  target_link_options(${target} PRIVATE ${options})
endfunction()

# wobix_web_objects(<target> <library>...): the libraries' objects linked into
# <target> in the order given (a program that links them so keeps its layout).
function(wobix_web_objects target)
  foreach(library ${ARGN})
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:${library}>)
  endforeach()
endfunction()

# wobix_web_bundle(<output.js> ENTRY <module.js> GLOBAL <name> [EXPORTS <name>...]
#                  [DEPENDS <file>...] [TARGET <target>]): an ES module and what it
# imports as one classic script that sets the global <name>; with EXPORTS,
# <name> has those alone and the bundle only the code they need; TARGET makes
# the file for pages of other folders too.
function(wobix_web_bundle output)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "ENTRY;GLOBAL;TARGET" "EXPORTS;DEPENDS")
  set(entry ${arg_ENTRY})
  if(arg_EXPORTS)
    list(JOIN arg_EXPORTS ", " names)
    set(entry ${output}.entry.js)
    file(CONFIGURE OUTPUT ${entry} CONTENT "export { ${names} } from '${arg_ENTRY}';\n")
  endif()
  add_custom_command(OUTPUT ${output}
                     COMMAND ${ESBUILD_PROGRAM} ${entry} --bundle --format=iife --global-name=${arg_GLOBAL}
                             --platform=browser --target=es2020 --log-level=warning --outfile=${output}
                     DEPENDS ${entry} ${arg_ENTRY} ${arg_DEPENDS}
                     COMMENT "Bundling ${arg_ENTRY}" VERBATIM)
  if(arg_TARGET)
    add_custom_target(${arg_TARGET} DEPENDS ${output})
  endif()
endfunction()

# wobix_web_page(<target> OUTPUT <page.html> TEMPLATE <template.html> [PROGRAM <target>]
#                [DATA_DIR <folder>] [INLINE <NAME> <kind> <file>]... [DEPENDS <file or target>...])
function(wobix_web_page target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "OUTPUT;TEMPLATE;PROGRAM;DATA_DIR" "INLINE;DEPENDS")
  if(NOT arg_OUTPUT OR NOT arg_TEMPLATE)
    message(FATAL_ERROR "wobix_web_page(${target}): OUTPUT and TEMPLATE are needed")
  endif()
  set(arguments --out ${arg_OUTPUT} --template ${arg_TEMPLATE} --version ${PROJECT_VERSION})
  set(depends ${arg_TEMPLATE} ${WOBIX_ASSEMBLE_PAGE} ${arg_DEPENDS})
  if(arg_PROGRAM)
    list(APPEND arguments --program $<TARGET_FILE:${arg_PROGRAM}>)
    list(APPEND depends ${arg_PROGRAM})
  endif()
  if(arg_DATA_DIR)
    file(GLOB data_files CONFIGURE_DEPENDS ${arg_DATA_DIR}/[0-9]*.*)
    file(GLOB codec_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/greeting/*.js)
    list(APPEND arguments --data ${arg_DATA_DIR} --codec ${WOBIX_DATA_BLOCK_MODULE})
    list(APPEND depends ${data_files} ${codec_files} ${CMAKE_SOURCE_DIR}/greeting/greeting_data.h)
  endif()
  list(LENGTH arg_INLINE count)
  math(EXPR rest "${count} % 3")
  if(NOT rest EQUAL 0)
    message(FATAL_ERROR "wobix_web_page(${target}): INLINE takes a name, a kind and a file each time")
  endif()
  while(arg_INLINE)
    list(POP_FRONT arg_INLINE name kind file)
    list(APPEND arguments --inline ${name} ${kind} ${file})
    list(APPEND depends ${file})
  endwhile()
  get_filename_component(name ${arg_OUTPUT} NAME)
  add_custom_command(OUTPUT ${arg_OUTPUT} COMMAND ${NODE_PROGRAM} ${WOBIX_ASSEMBLE_PAGE} ${arguments}
                     DEPENDS ${depends} COMMENT "Assembling ${name}" VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${arg_OUTPUT})
endfunction()


# The reader of the page's data block as a classic script, for the pages.
file(GLOB data_block_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/greeting/*.js)
wobix_web_bundle(${WOBIX_DATA_BLOCK_SCRIPT} ENTRY ${WOBIX_DATA_BLOCK_MODULE} GLOBAL wobixDataBlock
                 EXPORTS decodeDataBlock kDataBlockMaxBytes kResourceTitle DEPENDS ${data_block_sources}
                 TARGET wobix_data_reader)

# The demo's page (called by app/ for its program): build-web/wobix.html.
function(wobix_add_demo_page program)
  wobix_web_program(${program} EXPORT_NAME createWobix EXPORTS main WebAudioFill WebRefill malloc free
                    GreetingCheckResource ASYNCIFY WEBGL
                    RUNTIME_METHODS HEAPF32 HEAPU8 UTF8ToString callMain)
  target_link_options(${program} PRIVATE -sINITIAL_MEMORY=67108864)
  wobix_web_page(wobix_page OUTPUT ${WOBIX_GREETING_PAGE} TEMPLATE ${CMAKE_SOURCE_DIR}/platform/web/shell.html
                 PROGRAM ${program} DATA_DIR ${CMAKE_SOURCE_DIR}/data
                 INLINE WOBIX_DATA_READER script ${WOBIX_DATA_BLOCK_SCRIPT} DEPENDS wobix_data_reader)
endfunction()

function(wobix_add_web_folders)
  foreach(folder ${WOBIX_WEB_FOLDERS})
    if(EXISTS ${CMAKE_SOURCE_DIR}/${folder}/CMakeLists.txt)
      add_subdirectory(${CMAKE_SOURCE_DIR}/${folder} ${CMAKE_BINARY_DIR}/${folder})
    endif()
  endforeach()
endfunction()
