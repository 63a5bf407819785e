# The checking build: GALLOP_SANITIZE compiles everything with AddressSanitizer, UndefinedBehaviorSanitizer
# (float-cast-overflow included, which only clang has) and leak detection; GALLOP_FUZZ adds the coverage
# instrumentation libFuzzer needs and builds the fuzz targets under tests/fuzz. Both need clang.
option(GALLOP_SANITIZE "Build with AddressSanitizer, UndefinedBehaviorSanitizer and leak detection (clang)" OFF)
option(GALLOP_FUZZ "Build the libFuzzer targets (clang; implies GALLOP_SANITIZE)" OFF)

if(GALLOP_FUZZ)
  set(GALLOP_SANITIZE ON)
endif()

if(GALLOP_SANITIZE)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "GALLOP_SANITIZE needs clang (float-cast-overflow is clang's): configure with "
                        "-DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14")
  endif()
  # -O1 with line tables: reports name file and line, and the build stays well inside CI's time.
  set(GALLOP_SANITIZE_FLAGS
      -fsanitize=address,undefined,float-cast-overflow
      -fno-sanitize-recover=all
      -fno-omit-frame-pointer
      -O1 -gline-tables-only)
  add_compile_options(${GALLOP_SANITIZE_FLAGS})
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()

# Coverage for libFuzzer only in the layers that read outside text (the other layers are linked, not
# explored); clang 14 also cannot emit it together with UBSan for some coroutine code in core/.
set(GALLOP_FUZZ_COVERED_LAYERS platform data)
