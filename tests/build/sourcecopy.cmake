# A copy of the program's sources, configured without the tests, for the build's own tests:
# they plant faults in it (layerincludes.cmake) and read its targets' links (layers.dot).
#
#   cmake -DSOURCE=<checkout> -DWORK=<scratch folder> -P sourcecopy.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/tree)
file(COPY ${SOURCE}/CMakeLists.txt ${SOURCE}/cmake ${SOURCE}/src ${SOURCE}/resources DESTINATION ${WORK}/tree)
execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK}/tree -B ${WORK}/build -G Ninja -DLUMORA_TESTS=OFF
                        --graphviz=${WORK}/build/layers.dot
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the copy of the sources does not configure:\n${out}")
endif()
