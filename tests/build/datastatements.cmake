# Plants the database's own statements and the SQLite wrapper in a copy of a control kit's source
# and expects its build to stop: above the data layer only the data layer's typed functions and
# typed rows can be named. The wrapper's types, the statement functions (also with the macro that
# once opened them) and the raw rows do not compile there; the private header that declares them
# is refused by the include checks however it is spelt, each naming the layer; SQLite's own
# header, in <...> or in quotes, is the data layer's.
#
#   cmake -DWORK=<scratch folder of sourcecopy.cmake> -P datastatements.cmake
cmake_minimum_required(VERSION 3.25)
set(tree ${WORK}/tree)
set(build ${WORK}/build)
find_program(NINJA ninja REQUIRED)

# A build step of lumora_ui, as the build runs it.
function(step_of target pattern out)
  execute_process(COMMAND ${NINJA} -C ${build} -t commands -s ${target}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE step ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT step MATCHES "${pattern}")
    message(FATAL_ERROR "no build step ${target} (${pattern}):\n${step}${err}")
  endif()
  set(${out} "${step}" PARENT_SCOPE)
endfunction()
set(object src/ui/CMakeFiles/lumora_ui.dir/dbvlist.cpp.o)
step_of(${object} "dbvlist\\.cpp" compile_step)
step_of(src/ui/lumora_ui.layers-checked "CheckLayerIncludes" layer_step)
step_of(src/ui/lumora_ui.headers-checked "CheckSystemHeaders" header_step)
get_filename_component(folder ${build}/${object} DIRECTORY)
file(MAKE_DIRECTORY ${folder})
function(run step out_rc out_text)
  execute_process(COMMAND sh -c "${step}" WORKING_DIRECTORY ${build}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(${out_rc} ${rc} PARENT_SCOPE)
  set(${out_text} "${out}" PARENT_SCOPE)
endfunction()
# Runs the step (named by its variable: a command line may hold ";") on the planted file and
# expects it to stop saying each of the further arguments (regular expressions).
function(expect_refused step what planted)
  file(WRITE ${source} "${planted}")
  run("${${step}}" rc out)
  file(WRITE ${source} "${original}")
  if(rc EQUAL 0)
    message(FATAL_ERROR "${what} in src/ui/dbvlist.cpp was let through: the build of lumora_ui did not stop")
  endif()
  foreach(said IN LISTS ARGN)
    if(NOT out MATCHES "${said}")
      message(FATAL_ERROR "${what} in src/ui/dbvlist.cpp stopped the build, but without saying\n  ${said}\n"
                          "It said:\n${out}")
    endif()
  endforeach()
  message(STATUS "refused: ${what}")
endfunction()

set(source ${tree}/src/ui/dbvlist.cpp)
file(READ ${source} original)
# The text checks pass the unchanged file; its compile is not run alone: each planted compile
# below is told apart by what stops it.
foreach(step IN ITEMS layer_step header_step)
  run("${${step}}" rc out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the unchanged src/ui/dbvlist.cpp is refused by\n${${step}}\n${out}")
  endif()
endforeach()

# One compile for the three: the macro that once opened the statement functions, a statement,
# the wrapper's own connection and the raw rows a list used to hand its screens.
set(error "src/ui/dbvlist\\.cpp:[0-9]+:[0-9]+: error: [^\n]*")
expect_refused(compile_step "the wrapper's type, a statement under LUMORA_DATA_STATEMENTS and the raw rows"
               "#define LUMORA_DATA_STATEMENTS\n${original}
int PlantedMailCount()
{
    return gDB->QueryInt(\"SELECT COUNT(*) FROM mails\", 0);
}
bool PlantedBegin()
{
    wxSQLite3Database d;
    d.ExecuteUpdate(\"BEGIN;\");
    return true;
}
int PlantedFirstColumn(DBRows& rows)
{
    return rows.GetInt(0);
}
"
               "${error}QueryInt" "${error}wxSQLite3Database" "${error}DBRows")

# The private header that declares them, spelt as below src/ and relative to the file: the step
# that reads the folder's files as text stops.
set(heading "lumora_ui includes a layer above it or beside it:")
set(private "is src/data/private/statements.h, which is private to src/data: lumora_ui may not include it")
foreach(spelt "data/private/statements.h" "../data/private/statements.h")
  expect_refused(layer_step "#include \"${spelt}\"" "#include \"${spelt}\"\n${original}"
                 "${heading}" "src/ui/dbvlist.cpp: \"${spelt}\" ${private}")
endforeach()

# Its absolute path behind a macro, which that step cannot read: the compile stops on what the
# compiler opened, and leaves no object behind.
expect_refused(compile_step "the private header by its absolute path through a macro"
               "#define PLANTED_HEADER \"${tree}/src/data/private/statements.h\"\n#include PLANTED_HEADER\n${original}
int PlantedMailCount()
{
    return Sql(gDB)->QueryInt(\"SELECT COUNT(*) FROM mails\", 0);
}
"
               "lumora_ui includes a layer above it or beside it \\(as the compiler read it\\):"
               "src/ui/dbvlist\\.cpp: src/data/private/statements\\.h [^\n]*is private to src/data: lumora_ui may not include it")
if(EXISTS ${build}/${object})
  message(FATAL_ERROR "the refused compile left ${object} behind: the next build would not compile it again")
endif()

# SQLite's header in quotes: the control kit's step that checks its system headers stops.
expect_refused(header_step "#include \"sqlite3.h\"" "#include \"sqlite3.h\"\n${original}
int PlantedExec(sqlite3* db)
{
    return sqlite3_exec(db, \"BEGIN;\", nullptr, nullptr, nullptr);
}
"
               "lumora_ui reaches past its seams"
               "src/ui/dbvlist\\.cpp: \"sqlite3\\.h\" belongs to WXSQLITE3, which lumora_ui does not link")
