# The browser build's view of the libraries: those built by web/libs/build-libs (TWIRL_WEB_LIBS),
# emscripten's own OpenAL, GLM's headers, and the bridges of web/compat. Included by the top-level
# CMakeLists.txt before it looks for any library, so the rest of it reads as for the desktop.
if(NOT TWIRL_WEB_LIBS)
  message(FATAL_ERROR "the browser build needs -DTWIRL_WEB_LIBS=<prefix of web/libs/build-libs>")
endif()
set(web_glue ${CMAKE_BINARY_DIR}/web-glue)

# pkg-config files for what the desktop finds through pkg-config: SDL2's own, the rest made here.
file(MAKE_DIRECTORY ${web_glue}/pkgconfig ${web_glue}/include)
foreach(lib SDL2_ttf SDL2_image)
  file(WRITE ${web_glue}/pkgconfig/${lib}.pc
       "Name: ${lib}\nDescription: ${lib}\nVersion: 2\nLibs: -L${TWIRL_WEB_LIBS}/lib -l${lib}\nCflags: -I${TWIRL_WEB_LIBS}/include/SDL2\n")
endforeach()
file(APPEND ${web_glue}/pkgconfig/SDL2_ttf.pc "Requires: freetype2\n")
file(WRITE ${web_glue}/pkgconfig/openal.pc "Name: openal\nDescription: emscripten's OpenAL\nVersion: 1\nLibs: -lopenal\nCflags:\n")
file(WRITE ${web_glue}/pkgconfig/fontconfig.pc "Name: fontconfig\nDescription: the packaged fonts\nVersion: 2\nLibs:\nCflags:\n")
set(ENV{PKG_CONFIG_LIBDIR} "${web_glue}/pkgconfig:${TWIRL_WEB_LIBS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# GLM's headers as they are, without the rest of the host's include folder.
file(CREATE_LINK /usr/include/glm ${web_glue}/include/glm SYMBOLIC)
add_library(glm::glm INTERFACE IMPORTED)
set_target_properties(glm::glm PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${web_glue}/include)
set(glm_FOUND TRUE)
set(glm_DIR ${web_glue})
file(WRITE ${web_glue}/glmConfig.cmake "")

set(SQLite3_INCLUDE_DIR ${TWIRL_WEB_LIBS}/include CACHE PATH "" FORCE)
set(SQLite3_LIBRARY ${TWIRL_WEB_LIBS}/lib/libsqlite3.a CACHE FILEPATH "" FORCE)
set(CMAKE_FIND_ROOT_PATH ${CMAKE_FIND_ROOT_PATH} ${TWIRL_WEB_LIBS})

# The bridges come first on the include path; exceptions are on as on the desktop.
add_compile_options("SHELL:-isystem ${CMAKE_SOURCE_DIR}/web/compat"
                    "SHELL:-include ${CMAKE_SOURCE_DIR}/web/compat/bridge.h" -fexceptions
                    -Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions)

# Float-to-integer conversions that saturate in one instruction instead of a range test around
# each (a frame converts every vertex colour to bytes): every browser the page is for has them
# (Chrome 75, Safari 15, Firefox 64 on).
add_compile_options(-mnontrapping-fptoint)
add_link_options(-mnontrapping-fptoint)
