# Third-party libraries, all from Debian packages (scripts/install-deps installs them).
# The browser build has its own (cmake/WebDependencies.cmake) under the same target names.
if(EMSCRIPTEN)
  include(${CMAKE_CURRENT_LIST_DIR}/WebDependencies.cmake)
  return()
endif()
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(glm REQUIRED)

# Bullet's CONFIG package has a broken include path on Debian; module mode works.
find_package(Bullet REQUIRED MODULE)
if(NOT TARGET gallop_bullet)
  add_library(gallop_bullet INTERFACE)
  target_include_directories(gallop_bullet SYSTEM INTERFACE ${BULLET_INCLUDE_DIRS})
  target_link_libraries(gallop_bullet INTERFACE ${BULLET_LIBRARIES})
endif()

pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(SDL2_TTF REQUIRED IMPORTED_TARGET SDL2_ttf)

set(OpenGL_GL_PREFERENCE GLVND)
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)

if(GALLOP_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(GALLOP_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
