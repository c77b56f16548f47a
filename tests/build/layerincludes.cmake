# Plants includes that reach past a library's links in a copy of the program's sources and
# expects lumora_data's build to stop with a message that names the layer for each. The step
# that reads the folder's files as text: a header of a higher layer spelt as below src/, the same
# spelt relative to the including file, and a header in a subfolder that includes one. The
# compile itself, which reads what the compiler opened: an absolute path, another library's
# include folder, a link under resources/, a macro, a continued line.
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

# The compile of one source, as the build runs it.
set(object src/data/CMakeFiles/lumora_data.dir/blobs.cpp.o)
execute_process(COMMAND ${NINJA} -C ${build} -t commands -s ${object}
                RESULT_VARIABLE rc OUTPUT_VARIABLE compile_step ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT compile_step MATCHES "blobs\\.cpp")
  message(FATAL_ERROR "no compile step for ${object}:\n${compile_step}${err}")
endif()
get_filename_component(folder ${build}/${object} DIRECTORY)
file(MAKE_DIRECTORY ${folder})
set(step "${compile_step}")
set(checker "the compile of src/data/blobs.cpp")
build_check(FALSE "")

set(higher ${tree}/src/shell/navigation.h)
file(CREATE_LINK ${higher} ${tree}/resources/planted.h SYMBOLIC)
set(heading "lumora_data includes a layer above it or beside it (as the compiler read it):")
set(named "src/data/blobs.cpp: src/shell/navigation.h")
set(owner "belongs to src/shell, which lumora_data does not link")
foreach(planted
        "#include \"${higher}\""
        "#include \"../lumora_shell/shell/navigation.h\""
        "#include \"planted.h\""
        "#define PLANTED_HEADER \"../lumora_shell/shell/navigation.h\"\n#include PLANTED_HEADER"
        "#inc\\\nlude \\\n\"../lumora_shell/shell/navigation.h\"")
  file(WRITE ${blobs} "${planted}\n${original}")
  build_check(TRUE "${planted}" "${heading}" "${named}" "${owner}")
  if(EXISTS ${build}/${object})
    message(FATAL_ERROR "the refused compile left ${object} behind: the next build would not compile it again")
  endif()
endforeach()
file(WRITE ${blobs} "${original}")
file(REMOVE ${tree}/resources/planted.h)
build_check(FALSE "")
