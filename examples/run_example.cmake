# Runs one example analysis as a batch run: copies the example's folder to a
# scratch folder, runs its job there with all four outputs (the fixed-width
# report, CSV, JSON and the HTML page), prints the report and says where the
# outputs are.  Called by the run-example target with TORVEX, SOURCE and
# WORK set.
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
  COMMAND "${TORVEX}" run job.toml --report report.out --csv items.csv --json run.json
          --html page.html
  WORKING_DIRECTORY "${WORK}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "torvex run ended with exit status ${status}")
endif()
file(READ "${WORK}/report.out" report)
message("${report}")
message(STATUS "torvex run job.toml wrote, in ${WORK}:")
foreach(output report.out items.csv run.json page.html)
  message(STATUS "  ${output}")
endforeach()
