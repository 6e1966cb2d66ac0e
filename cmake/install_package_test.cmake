# Installs the build tree into a scratch prefix and builds the library
# example (examples/library) against the installed package, as a user would;
# then runs it and compares what it prints with the expected figures.
# Called by the install_package test with
#
#   BUILD       the build tree to install
#   SOURCE      the source tree
#   WORK        a scratch folder (emptied first)
#   GENERATOR, COMPILER, BUILD_TYPE, FLAGS, LINK_FLAGS
#               how the tree was built, for the example's build
#   LIBRARIES   the library files expected in the prefix's lib folder,
#               separated by commas
#   VERSION     what `torvex --version` must print
set(prefix "${WORK}/prefix")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}")
  endif()
endfunction()

run("cmake --install" "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${prefix}")

# The core's libraries and nothing of the dialogue or the batch runs.
file(GLOB installed RELATIVE "${prefix}/lib" "${prefix}/lib/*.a" "${prefix}/lib/*.so*")
list(SORT installed)
string(REPLACE "," ";" expected_libraries "${LIBRARIES}")
list(SORT expected_libraries)
if(NOT installed STREQUAL expected_libraries)
  message(FATAL_ERROR "installed libraries: ${installed}\nexpected: ${expected_libraries}")
endif()

execute_process(COMMAND "${prefix}/bin/torvex" --version
                RESULT_VARIABLE status OUTPUT_VARIABLE version OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT status EQUAL 0 OR NOT version STREQUAL VERSION)
  message(FATAL_ERROR "installed torvex --version: status ${status}, \"${version}\"; "
                      "expected \"${VERSION}\"")
endif()

run("configuring examples/library"
    "${CMAKE_COMMAND}" -S "${SOURCE}/examples/library" -B "${WORK}/build" -G "${GENERATOR}"
    "-DCMAKE_PREFIX_PATH=${prefix}" "-DCMAKE_CXX_COMPILER=${COMPILER}"
    "-DCMAKE_BUILD_TYPE=${BUILD_TYPE}" "-DCMAKE_CXX_FLAGS=${FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${LINK_FLAGS}")
run("building examples/library" "${CMAKE_COMMAND}" --build "${WORK}/build")

execute_process(COMMAND "${WORK}/build/one_item"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
file(READ "${SOURCE}/examples/library/expected_output.txt" expected)
if(NOT status EQUAL 0 OR NOT output STREQUAL expected)
  message(FATAL_ERROR "one_item: status ${status}\n${output}${errors}\nexpected:\n${expected}")
endif()
message(STATUS "one_item built against ${prefix}:\n${output}")
