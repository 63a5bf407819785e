# The browser build's libraries, under the same target names the desktop build finds: the static wasm
# libraries scripts/build-web-deps makes from Debian's sources, and the header-only ones (JSON, glm, stb, the
# GL declarations, GoogleTest's sources) taken from the machine's Debian packages. Host include folders are
# never put on the include path as a whole: their C library headers would shadow the wasm ones.
set(GALLOP_WEB_DEPS "${PROJECT_SOURCE_DIR}/build-web/deps/prefix" CACHE PATH "Prefix of the wasm libraries (scripts/build-web-deps)")
if(NOT EXISTS "${GALLOP_WEB_DEPS}/lib/libSDL2.a")
  message(FATAL_ERROR "no wasm libraries in ${GALLOP_WEB_DEPS}: run scripts/build-web-deps (make web does)")
endif()

# Exceptions are off by default in the browser's C++ library; the game's loaders throw and catch.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# Every wasm compile pays the compiler driver's start-up and the shared headers again, so each target's files
# are compiled in batches, one translation unit a batch (the batch is small enough for two cores to share a
# layer's batches). -O2 rather than -O3: as fast in the page, and it compiles and links quicker.
set(CMAKE_UNITY_BUILD ON)
set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")

# Header-only packages, each copied on its own into one folder.
set(GALLOP_WEB_HEADERS "${CMAKE_BINARY_DIR}/host-headers")
foreach(header_dir nlohmann glm stb)
  if(NOT EXISTS "${GALLOP_WEB_HEADERS}/${header_dir}")
    file(COPY "/usr/include/${header_dir}" DESTINATION "${GALLOP_WEB_HEADERS}")
  endif()
endforeach()
# The renderer fetches every GL entry point at run time and only needs the declarations.
file(COPY /usr/include/GL/glcorearb.h DESTINATION "${GALLOP_WEB_HEADERS}/GL")

function(gallop_web_library name)
  cmake_parse_arguments(ARG "" "" "INCLUDES;LIBS" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${ARG_INCLUDES}")
  set_target_properties(${name} PROPERTIES INTERFACE_LINK_LIBRARIES "${ARG_LIBS}")
endfunction()

gallop_web_library(gallop_web_headers INCLUDES "${GALLOP_WEB_HEADERS}")
gallop_web_library(nlohmann_json::nlohmann_json LIBS gallop_web_headers)
gallop_web_library(glm::glm LIBS gallop_web_headers)
gallop_web_library(SQLite::SQLite3 INCLUDES "${GALLOP_WEB_DEPS}/include" LIBS "${GALLOP_WEB_DEPS}/lib/libsqlite3.a")
# Dynamics before collision before maths: the archives are searched in this order.
gallop_web_library(gallop_bullet INCLUDES "${GALLOP_WEB_DEPS}/include/bullet"
  LIBS "${GALLOP_WEB_DEPS}/lib/libBulletDynamics.a;${GALLOP_WEB_DEPS}/lib/libBulletCollision.a;${GALLOP_WEB_DEPS}/lib/libLinearMath.a")
# SDL's own folder first, ahead of the compiler's bundled SDL 1 headers of the same names.
gallop_web_library(PkgConfig::SDL2 INCLUDES "${GALLOP_WEB_DEPS}/include/SDL2;${GALLOP_WEB_DEPS}/include"
  LIBS "${GALLOP_WEB_DEPS}/lib/libSDL2.a;gallop_web_headers")
gallop_web_library(PkgConfig::SDL2_TTF INCLUDES "${GALLOP_WEB_DEPS}/include/SDL2"
  LIBS "${GALLOP_WEB_DEPS}/lib/libSDL2_ttf.a;${GALLOP_WEB_DEPS}/lib/libfreetype.a;PkgConfig::SDL2")
# One thread in the page: nothing to link.
gallop_web_library(Threads::Threads)

if(GALLOP_BUILD_TESTS)
  # The tests run under node (the emulator the toolchain names passes a flag today's node refuses).
  find_program(GALLOP_NODE node REQUIRED)
  # The hundred-race soak takes a minute under node; the desktop and checking builds run it. Killing a race
  # midway needs a second process, which a wasm program cannot start.
  set(GALLOP_WEB_TEST_ARGS_e2e "--gtest_filter=-RaceLoop.AHundredRacesInOneProcessLeaveNoGrowthInObjects:KillRaces.*")
  # GoogleTest from the sources Debian ships with it, built for wasm here.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
  # Its own build names them GTest::gtest, GTest::gmock and GTest::gtest_main, as the desktop's package does.
endif()
