# The browser build's libraries, included by the top-level CMakeLists.txt in place of the
# desktop's find_package calls. Bullet and Dear ImGui are compiled from Debian's source
# packages, which web/build.sh unpacks into the build folder; nlohmann-json, GLM and stb are
# header-only and come from their Debian packages.

set(ARENA_WEB_SOURCES "${CMAKE_BINARY_DIR}/sources" CACHE PATH
  "Where the bullet and imgui Debian source packages are unpacked")
file(GLOB _bullet_dirs LIST_DIRECTORIES true "${ARENA_WEB_SOURCES}/bullet-*/src")
file(GLOB _imgui_dirs LIST_DIRECTORIES true "${ARENA_WEB_SOURCES}/imgui-*")
if(NOT _bullet_dirs OR NOT _imgui_dirs)
  message(FATAL_ERROR "The bullet and imgui sources are missing from ${ARENA_WEB_SOURCES}; "
                      "web/build.sh fetches them (apt-get source bullet imgui).")
endif()
list(GET _bullet_dirs 0 ARENA_BULLET_DIR)
list(GET _imgui_dirs 0 ARENA_IMGUI_DIR)

# Emscripten's JS optimiser needs Debian's node modules (acorn) when it links.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)

# The game catches content faults; the libraries neither throw nor catch, and build without
# exception support so their inner loops stay free of it. Exceptions are WebAssembly's own, not
# emulated through JavaScript (every call that may unwind would go out to a JavaScript
# trampoline and back): measured in the page, they step the game faster and the download is
# smaller. No -msimd128: the code it vectorises lets characters sink through the arena's walls
# (the browser test's walk into a wall, played on the desktop and in the page, shows it).
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
# Emscripten's libc++ has only <experimental/coroutine>, which clang 14 calls deprecated;
# engine/core/Coroutine.h takes it on purpose.
add_compile_options(-Wno-deprecated-experimental-coroutine)

# The header-only libraries through a folder of links to just their headers, so nothing else
# of the desktop's /usr/include (its C library above all) reaches the browser build.
set(_headers "${CMAKE_BINARY_DIR}/system-headers")
file(MAKE_DIRECTORY "${_headers}")
foreach(_link nlohmann glm stb/stb_image.h stb/stb_image_write.h)
  get_filename_component(_name "${_link}" NAME)
  if(NOT EXISTS "/usr/include/${_link}")
    message(FATAL_ERROR "/usr/include/${_link} is missing (Debian packages nlohmann-json3-dev, "
                        "libglm-dev, libstb-dev)")
  endif()
  file(CREATE_LINK "/usr/include/${_link}" "${_headers}/${_name}" SYMBOLIC)
endforeach()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${_headers}")
add_library(glm::glm INTERFACE IMPORTED)
set_target_properties(glm::glm PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${_headers}")

file(WRITE "${CMAKE_BINARY_DIR}/stb_implementation.c.in"
  "#define STB_IMAGE_IMPLEMENTATION\n#include <stb_image.h>\n"
  "#define STB_IMAGE_WRITE_IMPLEMENTATION\n#include <stb_image_write.h>\n")
configure_file("${CMAKE_BINARY_DIR}/stb_implementation.c.in"
  "${CMAKE_BINARY_DIR}/stb_implementation.c" COPYONLY)
add_library(arena_stb STATIC "${CMAKE_BINARY_DIR}/stb_implementation.c")
target_include_directories(arena_stb SYSTEM PUBLIC "${_headers}")
target_compile_options(arena_stb PRIVATE -w)

# Bullet: the three modules the engine uses, each through the source package's unity file.
add_library(arena_bullet STATIC
  "${ARENA_BULLET_DIR}/btLinearMathAll.cpp"
  "${ARENA_BULLET_DIR}/btBulletCollisionAll.cpp"
  "${ARENA_BULLET_DIR}/btBulletDynamicsAll.cpp")
target_include_directories(arena_bullet SYSTEM PUBLIC "${ARENA_BULLET_DIR}")
target_compile_options(arena_bullet PRIVATE -fno-exceptions -w)
set(BULLET_INCLUDE_DIRS "${ARENA_BULLET_DIR}")
set(BULLET_LIBRARIES arena_bullet)

# Dear ImGui with its OpenGL 3 renderer backend built for OpenGL ES 3 (WebGL 2).
add_library(arena_imgui STATIC
  "${ARENA_IMGUI_DIR}/imgui.cpp"
  "${ARENA_IMGUI_DIR}/imgui_draw.cpp"
  "${ARENA_IMGUI_DIR}/imgui_tables.cpp"
  "${ARENA_IMGUI_DIR}/imgui_widgets.cpp"
  "${ARENA_IMGUI_DIR}/backends/imgui_impl_opengl3.cpp")
target_include_directories(arena_imgui SYSTEM PUBLIC
  "${ARENA_IMGUI_DIR}" "${ARENA_IMGUI_DIR}/backends")
target_compile_definitions(arena_imgui PUBLIC IMGUI_IMPL_OPENGL_ES3)
target_compile_options(arena_imgui PRIVATE -fno-exceptions -w)
