# Plants includes that reach past a library's links in a copy of the program's sources and
# expects lumora_data's build step that checks its includes to stop with its message for each: a header of a higher
# layer spelt as below src/, the same spelt relative to the including file, and a header in a
# subfolder that includes one.
#
#   cmake -DWORK=<scratch folder of sourcecopy.cmake> -P layerincludes.cmake
cmake_minimum_required(VERSION 3.25)
set(tree ${WORK}/tree)
set(build ${WORK}/build)

set(checker "the include check (cmake/CheckLayerIncludes.cmake)")
set(stamp src/data/lumora_data.layers-checked)
# The check's own build step, as the build runs it before compiling lumora_data: only that step,
# since the build would first make the layers below.
find_program(NINJA ninja REQUIRED)
execute_process(COMMAND ${NINJA} -C ${build} -t commands -s ${stamp}
                RESULT_VARIABLE rc OUTPUT_VARIABLE step ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT step MATCHES "CheckLayerIncludes")
  message(FATAL_ERROR "${checker} is not a step of lumora_data's build:\n${step}${err}")
endif()
function(build_check expect_fault what)
  execute_process(COMMAND sh -c "${step}" WORKING_DIRECTORY ${build}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT expect_fault)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${checker} refuses the unchanged sources:\n${out}")
    endif()
    return()
  endif()
  if(rc EQUAL 0)
    message(FATAL_ERROR "${checker} let ${what} through: the build of lumora_data did not stop")
  endif()
  foreach(line IN LISTS ARGN)
    string(FIND "${out}" "${line}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${checker} stopped ${what}, but without saying\n  ${line}\nIt said:\n${out}")
    endif()
  endforeach()
  message(STATUS "refused: ${what}")
endfunction()

build_check(FALSE "")

set(blobs ${tree}/src/data/blobs.cpp)
file(READ ${blobs} original)
set(heading "lumora_data includes a layer above it or beside it:")

file(WRITE ${blobs} "#include \"shell/mainframe.h\"\n${original}")
build_check(TRUE "an include of a higher layer" "${heading}"
            "src/data/blobs.cpp: \"shell/mainframe.h\" belongs to src/shell, which lumora_data does not link")

file(WRITE ${blobs} "#include \"../shell/mainframe.h\"\n${original}")
build_check(TRUE "an include of a higher layer relative to the including file" "${heading}"
            "src/data/blobs.cpp: \"../shell/mainframe.h\" is src/shell/mainframe.h, which belongs to src/shell, which lumora_data does not link")

# A subfolder's header is read though no source of the folder is in it.
file(WRITE ${blobs} "${original}")
file(MAKE_DIRECTORY ${tree}/src/data/detail)
file(WRITE ${tree}/src/data/detail/up.h "#pragma once\n#include \"ui/dbvlist.h\"\n")
build_check(TRUE "a subfolder's header that includes a higher layer" "${heading}"
            "src/data/detail/up.h: \"ui/dbvlist.h\" belongs to src/ui, which lumora_data does not link")

file(REMOVE_RECURSE ${tree}/src/data/detail)
