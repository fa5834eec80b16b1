# The browser build: the arithmetic of its GL 1.1 subset against the desktop's
# GL and GLU (offscreen Mesa), natively.
find_library(OSMESA_LIBRARY OSMesa)
find_package(OpenGL)
if(TARGET wobix_platform_web_math AND OSMESA_LIBRARY AND TARGET OpenGL::GLU)
  wobix_add_test(web_test LIBS ${OSMESA_LIBRARY} OpenGL::GLU wobix_platform_web_math)
endif()
