# The player as a library others build on (included by lib/CMakeLists.txt,
# after its static, position-independent wobix_api):
#   native: libwobix.so.1 (target wobix_shared, file libwobix.so.<VERSION>),
#           exporting the wobix_* functions of wobix.h and nothing else
#           (lib/wobix.map); packaging/library.cmake installs it with its
#           header, wobix.pc and the CMake package (find_package(wobix),
#           wobix::wobix) as the Debian packages libwobix1 and libwobix-dev.
#   web:    the npm package wobix-player (lib/npm/npm.cmake): the same C++
#           as WebAssembly inside an ES module, packed by npm pack.
if(EMSCRIPTEN)
  include(${CMAKE_CURRENT_LIST_DIR}/npm/npm.cmake)
  return()
endif()
if(CMAKE_CROSSCOMPILING OR WOBIX_SANITIZE)
  return()  # the library is made by the plain native build only
endif()

# The player's libraries under wobix_api go into the shared library too
# (position independent, lib/CMakeLists.txt; the demo and the tools link the
# same objects): compiled with hidden visibility (none of their symbols may
# leave the library; the version script makes sure of it at the link,
# hidden visibility lets the compiler know it) and with
# -fno-semantic-interposition, which keeps the optimisations of
# position-dependent code (inlining and direct calls within a library).
# wobix_api keeps default visibility: wobix.h marks no function as exported.
get_target_property(wobix_api_links wobix_api LINK_LIBRARIES)
list(FILTER wobix_api_links INCLUDE REGEX "^wobix_")
foreach(library wobix_api ${wobix_api_links})
  set_target_properties(${library} PROPERTIES POSITION_INDEPENDENT_CODE ON)  # as lib/CMakeLists.txt says
  target_compile_options(${library} PRIVATE -fno-semantic-interposition)
endforeach()
set_target_properties(${wobix_api_links} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

# Every object of wobix_api (from the archive alone the linker would take
# none: no object of the library calls them), and what they call from the
# player's libraries below (wobix_api's own links).
add_library(wobix_shared SHARED $<TARGET_OBJECTS:wobix_api>)
target_link_libraries(wobix_shared PRIVATE wobix_api)
target_include_directories(wobix_shared INTERFACE $<INSTALL_INTERFACE:include>)
set(WOBIX_LIBRARY_MAP ${CMAKE_CURRENT_LIST_DIR}/wobix.map)
# Only wobix_* leaves the library (the version script); no symbol is left
# undefined, only the libraries it calls are linked, and every symbol is
# bound at load time.
target_link_options(wobix_shared PRIVATE -Wl,--version-script=${WOBIX_LIBRARY_MAP} -Wl,--no-undefined
                    -Wl,--as-needed -Wl,-z,relro -Wl,-z,now)
set_target_properties(wobix_shared PROPERTIES OUTPUT_NAME wobix EXPORT_NAME wobix VERSION ${PROJECT_VERSION}
                      SOVERSION 1 LINK_DEPENDS ${WOBIX_LIBRARY_MAP})
