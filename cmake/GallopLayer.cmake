# Headers nearly every file includes, compiled once per target: the JSON library behind the log alone is a
# large share of each file's compile time.
set(GALLOP_PCH_HEADERS <nlohmann/json.hpp> <glm/glm.hpp> <functional> <memory> <string> <vector>)
# The test executables' set, compiled once by the test kit (tests/CMakeLists.txt) and reused by each of them.
set(GALLOP_TEST_PCH_HEADERS ${GALLOP_PCH_HEADERS} <gtest/gtest.h>)

# One static library per layer, built from every source under src/<layer>/.
# gallop_layer(<layer> DEPS <targets...> [PRIVATE_DEPS <targets...>])
# DEPS reach every layer above; PRIVATE_DEPS are linked in but their headers stay inside this layer. Every
# layer but platform compiles behind the platform fence (cmake/PlatformFence.cmake).
function(gallop_layer layer)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(target gallop_${layer})
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
    if(NOT layer STREQUAL "platform")
      gallop_fence_platform_headers(${target})
    endif()
    # The layers behind the fence compile with the same flags, so they share core's precompiled headers
    # (one compile instead of six); platform and the fuzzed layers have flags of their own.
    set(fuzzed OFF)
    if(GALLOP_FUZZ AND layer IN_LIST GALLOP_FUZZ_COVERED_LAYERS)
      set(fuzzed ON)
      target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
    if(layer STREQUAL "platform" OR layer STREQUAL "core" OR fuzzed)
      target_precompile_headers(${target} PRIVATE ${GALLOP_PCH_HEADERS})
    else()
      target_precompile_headers(${target} REUSE_FROM gallop_core)
    endif()
  else()
    # A layer with no code yet still takes part in the dependency chain.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# One test executable per layer, built from every test source under tests/<layer>/,
# each test carrying the layer's CTest label.
# OWN_PCH: the executable compiles with flags of its own (another library's include folders and
# definitions), so it cannot share the test kit's precompiled headers.
function(gallop_tests layer)
  cmake_parse_arguments(ARG "OWN_PCH" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/${layer}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(target gallop_tests_${layer})
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} gallop_testkit GTest::gtest GTest::gmock GTest::gtest_main)
  if(ARG_OWN_PCH)
    target_precompile_headers(${target} PRIVATE ${GALLOP_TEST_PCH_HEADERS})
  else()
    target_precompile_headers(${target} REUSE_FROM gallop_testkit)
  endif()
  # Under node each start costs a second, and in the checking build the sanitizers' start and leak check
  # about 0.2 s, several times what most cases take: there each executable is one CTest test, not one per
  # case. The whole races (e2e) stay one test per case, so two of them run at a time.
  if(EMSCRIPTEN OR (GALLOP_SANITIZE AND NOT layer STREQUAL "e2e"))
    add_test(NAME ${target} COMMAND ${GALLOP_NODE} $<TARGET_FILE:${target}> ${GALLOP_WEB_TEST_ARGS_${layer}}
             WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
    set_tests_properties(${target} PROPERTIES LABELS ${layer})
    return()
  endif()
  gtest_discover_tests(${target}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    PROPERTIES LABELS ${layer}
    DISCOVERY_TIMEOUT 60)
endfunction()
