# Plants a statement of the database's own (SQL in a call of the wrapper) in a copy of a control
# kit's source and expects its build to stop: above the data layer only the data layer's typed
# functions can be named, and SQLite's own header, in <...> or in quotes, is the data layer's.
#
#   cmake -DWORK=<scratch folder of sourcecopy.cmake> -P datastatements.cmake
cmake_minimum_required(VERSION 3.25)
set(tree ${WORK}/tree)
set(build ${WORK}/build)

set(object src/ui/CMakeFiles/lumora_ui.dir/dbvlist.cpp.o)
find_program(NINJA ninja REQUIRED)
execute_process(COMMAND ${NINJA} -C ${build} -t commands -s ${object}
                RESULT_VARIABLE rc OUTPUT_VARIABLE step ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT step MATCHES "dbvlist\\.cpp")
  message(FATAL_ERROR "no compile step for ${object}:\n${step}${err}")
endif()
get_filename_component(folder ${build}/${object} DIRECTORY)
file(MAKE_DIRECTORY ${folder})
function(compile out_rc out_text)
  execute_process(COMMAND sh -c "${step}" WORKING_DIRECTORY ${build}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(${out_rc} ${rc} PARENT_SCOPE)
  set(${out_text} "${out}" PARENT_SCOPE)
endfunction()

set(source ${tree}/src/ui/dbvlist.cpp)
file(READ ${source} original)

compile(rc out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "src/ui/dbvlist.cpp does not compile unchanged:\n${out}")
endif()

file(WRITE ${source} "${original}
int PlantedMailCount()
{
    return gDB->QueryInt(\"SELECT COUNT(*) FROM mails\", 0);
}
")
compile(rc out)
file(WRITE ${source} "${original}")
if(rc EQUAL 0)
  message(FATAL_ERROR "gDB->QueryInt(\"SELECT ...\") in src/ui/dbvlist.cpp compiled: the database's "
                      "statement functions are open to the layers above the data layer")
endif()
if(NOT out MATCHES "QueryInt" OR NOT out MATCHES "private")
  message(FATAL_ERROR "the compile with a statement in src/ui/dbvlist.cpp failed, but not because "
                      "QueryInt is private there:\n${out}")
endif()
message(STATUS "refused: gDB->QueryInt(\"SELECT ...\") in src/ui/dbvlist.cpp")

# SQLite's header in quotes: the control kit's step that checks its system headers stops.
set(stamp src/ui/lumora_ui.headers-checked)
execute_process(COMMAND ${NINJA} -C ${build} -t commands -s ${stamp}
                RESULT_VARIABLE rc OUTPUT_VARIABLE step ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT step MATCHES "CheckSystemHeaders")
  message(FATAL_ERROR "the system header check is not a step of lumora_ui's build:\n${step}${err}")
endif()
file(WRITE ${source} "#include \"sqlite3.h\"\n${original}
int PlantedExec(sqlite3* db)
{
    return sqlite3_exec(db, \"BEGIN;\", nullptr, nullptr, nullptr);
}
")
compile(rc out)
file(WRITE ${source} "${original}")
set(expected "src/ui/dbvlist.cpp: \"sqlite3.h\" belongs to WXSQLITE3, which lumora_ui does not link")
string(FIND "${out}" "${expected}" at)
if(rc EQUAL 0 OR NOT out MATCHES "lumora_ui reaches past its seams" OR at EQUAL -1)
  message(FATAL_ERROR "#include \"sqlite3.h\" in src/ui/dbvlist.cpp was not refused by the name of its library "
                      "(rc ${rc}):\n${out}")
endif()
message(STATUS "refused: #include \"sqlite3.h\" in src/ui/dbvlist.cpp")
