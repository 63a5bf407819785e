# How the browser build links: the game as a page's script with its data preloaded, the tests as node
# programs that read the real file system (the source tree's assets, temporary folders).
set(GALLOP_WEB_PAGE_DATA "${CMAKE_BINARY_DIR}/page-data" CACHE PATH "Folder whose fonts/ go into the page's files (scripts/web-fonts)")

# SDL's audio reaches these two browser helpers only through JavaScript the linker cannot see. The list is
# read from a file: a '$' on the link line itself would reach the linker doubled.
file(WRITE "${CMAKE_BINARY_DIR}/web-library-functions.json" "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
set(GALLOP_WEB_COMMON_LINK
  -sALLOW_MEMORY_GROWTH=1
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/web-library-functions.json")

target_link_options(gallop PRIVATE ${GALLOP_WEB_COMMON_LINK}
  -sENVIRONMENT=web
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sINITIAL_MEMORY=67108864
  -lidbfs.js
  "-sEXPORTED_RUNTIME_METHODS=['ccall']"
  "--pre-js=${PROJECT_SOURCE_DIR}/web/gallop-pre.js"
  "--preload-file=${PROJECT_SOURCE_DIR}/assets@/assets"
  "--preload-file=${GALLOP_WEB_PAGE_DATA}/fonts@/usr/share/fonts")
set_target_properties(gallop PROPERTIES SUFFIX ".js"
  LINK_DEPENDS "${PROJECT_SOURCE_DIR}/web/gallop-pre.js")

# Files compiled on their own instead of in a batch: their file-local names (in anonymous namespaces) are the
# same as a neighbour's, which one batch cannot hold twice.
set(GALLOP_WEB_UNBATCHED
  src/ads/GameAds.cpp src/ads/PrivacySettingsManager.cpp
  src/core/debug/GameTestLayer.cpp src/core/sound/SettingVolumes.cpp src/core/util/Extension.cpp
  src/game/Soak.cpp
  src/platform/tween/Tween.cpp
  src/racer/RacerRig.cpp src/racer/RacerTemplates.cpp
  src/stage/crowd/CrowdPeople.cpp
  tests/data/stage_map_test.cpp tests/platform/json_test.cpp)
foreach(file ${GALLOP_WEB_UNBATCHED})
  get_filename_component(dir ${file} DIRECTORY)
  string(REGEX REPLACE "^(src/[a-z]+|tests).*" "\\1" dir ${dir})
  set_source_files_properties(${PROJECT_SOURCE_DIR}/${file} DIRECTORY ${PROJECT_SOURCE_DIR}/${dir}
                              PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endforeach()

# The menu icon is the desktop package's; drawing it would start the wasm game under node at build time.
set_target_properties(gallop_icon PROPERTIES EXCLUDE_FROM_ALL TRUE)

if(GALLOP_BUILD_TESTS)
  foreach(layer platform render core data stage racer ui ads game e2e)
    if(TARGET gallop_tests_${layer})
      # The tests' own code is mostly set-up and checks: compiled at -O1 and linked without the whole-program
      # optimiser; the game's code they test is compiled as shipped.
      target_compile_options(gallop_tests_${layer} PRIVATE -O1)
      target_link_options(gallop_tests_${layer} PRIVATE ${GALLOP_WEB_COMMON_LINK} -O1 -sENVIRONMENT=node
                          -sNODERAWFS=1 -sEXIT_RUNTIME=1
                          # node has a fetch of its own now, which the loader would try on a file path
                          -sWASM_ASYNC_COMPILATION=0)
    endif()
  endforeach()
endif()
