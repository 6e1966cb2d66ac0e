# Fails when the committed page COMMITTED is not what GENERATOR gives for
# PAGE (written to OUTPUT), naming the command that writes it again.
execute_process(COMMAND ${GENERATOR} ${PAGE} ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "torvex-docs ${PAGE} failed (status ${status})")
endif()
file(READ ${OUTPUT} generated)
if(NOT EXISTS ${COMMITTED})
  message(FATAL_ERROR "${COMMITTED} is missing; write it with: "
                      "cmake --build --preset release --target docs")
endif()
file(READ ${COMMITTED} committed)
if(NOT generated STREQUAL committed)
  message(FATAL_ERROR "${COMMITTED} differs from what its table gives (see ${OUTPUT}); "
                      "write it again with: cmake --build --preset release --target docs")
endif()
