# Runs one example analysis: copies the example's folder to a scratch folder,
# pipes its answers file into torvex there and prints the report it wrote.
# Called by the run-example target with TORVEX, SOURCE and WORK set.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(GLOB inputs "${SOURCE}/*")
foreach(f IN LISTS inputs)
  get_filename_component(name "${f}" NAME)
  if(NOT name MATCHES "^expected")
    file(COPY "${f}" DESTINATION "${WORK}")
  endif()
endforeach()
execute_process(
  COMMAND "${TORVEX}"
  WORKING_DIRECTORY "${WORK}"
  INPUT_FILE "${WORK}/answers.txt"
  OUTPUT_FILE "${WORK}/console.txt"
  RESULT_VARIABLE status)
message(STATUS "torvex ended with exit status ${status}; console transcript in ${WORK}/console.txt")
if(EXISTS "${WORK}/report.out")
  file(READ "${WORK}/report.out" report)
  message("${report}")
else()
  message(FATAL_ERROR "no report was written")
endif()
