# `--audio-wav` mixes a headless run frame by frame in game time: 120 frames and the quitting frame of 1/60 s
# at 44100 Hz are exactly 121 * 735 stereo 16-bit frames behind the 44-byte header. Without --headless the
# option is refused.
file(REMOVE_RECURSE "${DIR}")
file(MAKE_DIRECTORY "${DIR}")
execute_process(COMMAND "${GALLOP}" --headless --frames 120 --seed 3 --data-dir "${DIR}/save" --audio-wav "${DIR}/run.wav"
                RESULT_VARIABLE run_rc OUTPUT_QUIET ERROR_VARIABLE run_err)
if(NOT run_rc EQUAL 0)
  message(FATAL_ERROR "headless run with --audio-wav failed (${run_rc}): ${run_err}")
endif()
file(SIZE "${DIR}/run.wav" size)
math(EXPR expected "44 + 121 * 735 * 4")
if(NOT size EQUAL expected)
  message(FATAL_ERROR "run.wav holds ${size} bytes, expected ${expected}")
endif()
file(READ "${DIR}/run.wav" head LIMIT 4 HEX)
if(NOT head STREQUAL "52494646")  # "RIFF"
  message(FATAL_ERROR "run.wav is not a RIFF file")
endif()
execute_process(COMMAND "${GALLOP}" --frames 10 --audio-wav "${DIR}/window.wav"
                RESULT_VARIABLE window_rc OUTPUT_QUIET ERROR_VARIABLE window_err)
if(NOT window_rc EQUAL 2 OR NOT window_err MATCHES "--audio-wav needs --headless")
  message(FATAL_ERROR "--audio-wav without --headless: exit ${window_rc}, '${window_err}'")
endif()
