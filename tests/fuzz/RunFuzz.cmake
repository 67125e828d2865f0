# One bounded fuzz run: FUZZER with ARGUMENTS, new inputs written to a
# fresh CORPUS folder, the SEEDS folder only read.
file(REMOVE_RECURSE ${CORPUS})
file(MAKE_DIRECTORY ${CORPUS})
execute_process(COMMAND ${FUZZER} ${ARGUMENTS} ${CORPUS} ${SEEDS} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed: ${result}")
endif()
