# The library's install rules and its two Debian packages (included by
# packaging/CMakeLists.txt, before CPack). Prefix /usr, <triplet> the
# multiarch folder (x86_64-linux-gnu):
#   libwobix1     lib/<triplet>/libwobix.so.1 -> libwobix.so.<version>
#                 share/doc/libwobix1/copyright, changelog.Debian.gz
#   libwobix-dev  include/wobix/wobix.h, lib/<triplet>/libwobix.so -> libwobix.so.1,
#                 lib/<triplet>/pkgconfig/wobix.pc,
#                 lib/<triplet>/cmake/wobix/wobix{Config,ConfigVersion,Targets*}.cmake,
#                 share/doc/libwobix-dev/copyright, changelog.Debian.gz, library.md,
#                 examples/example.c
# The target itself (wobix_shared, its version script) is lib/package.cmake's.
# Tests of the built library: library_symbols (what it exports) and
# library_example (docs/example.c against it renders as wobix-xm does).
if(NOT TARGET wobix_shared)
  message(STATUS "packaging: the library (lib/) is not built here, no libwobix packages")
  return()
endif()
set(WOBIX_LIBRARY_DIR lib/${CMAKE_LIBRARY_ARCHITECTURE})
set(WOBIX_LIBRARY_COMPONENTS lib dev)

install(TARGETS wobix_shared EXPORT wobixTargets
        LIBRARY DESTINATION ${WOBIX_LIBRARY_DIR} COMPONENT lib NAMELINK_COMPONENT dev
                PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)  # a library is not run
install(FILES ${CMAKE_SOURCE_DIR}/lib/wobix.h DESTINATION include/wobix COMPONENT dev)
# wobix.pc names the prefix it is installed under (/usr in the package).
install(CODE "set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
  set(WOBIX_LIBRARY_DIR ${WOBIX_LIBRARY_DIR})
  set(PROJECT_VERSION ${PROJECT_VERSION})
  configure_file(${CMAKE_SOURCE_DIR}/lib/wobix.pc.in ${CMAKE_CURRENT_BINARY_DIR}/wobix.pc @ONLY)"
        COMPONENT dev)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/wobix.pc DESTINATION ${WOBIX_LIBRARY_DIR}/pkgconfig COMPONENT dev)
# find_package(wobix): the config file finds its targets beside itself, so the
# package works under any prefix.
include(CMakePackageConfigHelpers)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/wobixConfigVersion.cmake VERSION ${PROJECT_VERSION}
                                 COMPATIBILITY SameMajorVersion)
install(EXPORT wobixTargets NAMESPACE wobix:: DESTINATION ${WOBIX_LIBRARY_DIR}/cmake/wobix COMPONENT dev)
install(FILES ${CMAKE_SOURCE_DIR}/lib/wobixConfig.cmake.in DESTINATION ${WOBIX_LIBRARY_DIR}/cmake/wobix
        RENAME wobixConfig.cmake COMPONENT dev)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/wobixConfigVersion.cmake DESTINATION ${WOBIX_LIBRARY_DIR}/cmake/wobix
        COMPONENT dev)
foreach(package libwobix1 libwobix-dev)
  set(component lib)
  if(package STREQUAL libwobix-dev)
    set(component dev)
  endif()
  install(FILES copyright.library DESTINATION share/doc/${package} RENAME copyright COMPONENT ${component})
  # A native package's Debian changelog is its changelog.gz.
  install(FILES ${staged}/changelog.Debian.gz DESTINATION share/doc/${package} RENAME changelog.gz
          COMPONENT ${component})
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/docs/library.md DESTINATION share/doc/libwobix-dev COMPONENT dev)
install(FILES ${CMAKE_SOURCE_DIR}/docs/example.c DESTINATION share/doc/libwobix-dev/examples COMPONENT dev)

# The packages. libwobix1's shlibs file lets dpkg-shlibdeps give programs
# linked with it "libwobix1 (>= <version>)". ldconfig runs through dpkg's
# trigger (the control file triggers), as Debian wants: CPack would write a
# postinst and postrm calling ldconfig themselves (lintian warns of them)
# unless the control files name scripts of their own; the two named here do
# not exist, so the package has none (cpack says "Adding file to tar" twice).
# The symbols file (packaging/libwobix1.symbols) names each exported
# function with the version it came in, so that a program gets the lowest
# libwobix1 with the functions it calls; library_symbols holds it to the
# library's exports.
set(libwobix1_control ${CMAKE_CURRENT_BINARY_DIR}/libwobix1-control)
file(WRITE ${libwobix1_control}/triggers "activate-noawait ldconfig\n")
configure_file(libwobix1.symbols ${libwobix1_control}/symbols COPYONLY)
set(CPACK_DEBIAN_LIB_PACKAGE_CONTROL_EXTRA ${libwobix1_control}/triggers ${libwobix1_control}/symbols
                                           ${libwobix1_control}/none/postinst ${libwobix1_control}/none/postrm)
set(CPACK_DEBIAN_LIB_PACKAGE_NAME libwobix1)
set(CPACK_DEBIAN_LIB_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIB_PACKAGE_DEPENDS "")
set(CPACK_DEBIAN_LIB_DESCRIPTION
    "XM tracker-module player library
libwobix plays XM (Extended Module) tracker modules from memory into
interleaved 16-bit or float stereo at any rate, through wobix's own
loader, playback engine and software mixer, the ones the wobix greeting
demo and its wobix-xm tool play with: the 16-bit frames are exactly those
of wobix-xm render. Any number of players may run at once, each on its own
thread, with seeking, the song's length, position, order and row, channel
muting, gain and stereo width.

This package holds the shared library.")
set(CPACK_DEBIAN_DEV_PACKAGE_NAME libwobix-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "")
set(CPACK_COMPONENT_DEV_DEPENDS lib)  # libwobix1 (= <version>)
set(CPACK_DEBIAN_DEV_DESCRIPTION
    "XM tracker-module player library (development files)
libwobix plays XM (Extended Module) tracker modules from memory into
interleaved 16-bit or float stereo at any rate, through wobix's own
loader, playback engine and software mixer.

This package holds the C header <wobix/wobix.h>, the pkg-config file
wobix.pc, the CMake package (find_package(wobix), target wobix::wobix)
and an example program that renders a module to a WAV file.")
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

# The built library: only wobix_* leaves it, with the SONAME of VERSION's
# file, and the symbols file lists exactly what it exports.
add_test(NAME library_symbols COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/library_symbols_test.sh
         $<TARGET_FILE:wobix_shared> ${CMAKE_SOURCE_DIR}/lib/wobix.h ${PROJECT_VERSION}
         ${CMAKE_CURRENT_SOURCE_DIR}/libwobix1.symbols)
# docs/example.c linked with it renders, with one player and with two on two
# threads, exactly what wobix-xm render writes.
add_executable(wobix_library_example ${CMAKE_SOURCE_DIR}/docs/example.c)
target_link_libraries(wobix_library_example PRIVATE wobix_shared)
target_include_directories(wobix_library_example PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/include)
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/include)
file(CREATE_LINK ${CMAKE_SOURCE_DIR}/lib ${CMAKE_CURRENT_BINARY_DIR}/include/wobix SYMBOLIC)
add_test(NAME library_example COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/library_example_test.sh
         $<TARGET_FILE:wobix_library_example> $<TARGET_FILE:wobix-xm> ${CMAKE_SOURCE_DIR}/data/102.xm)
