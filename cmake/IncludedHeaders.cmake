# The #include lines of one folder's own sources (.cpp, .c and .h; a subfolder is a library of
# its own), read as text for the build's include checks (CheckSystemHeaders.cmake,
# CheckLayerIncludes.cmake).
#
# lumora_included_headers(<dir> <files out> <headers out> [ANGLED])
# sets two lists of the same length: the file of each #include and the header it names.
# ANGLED: only #include <...>.
function(lumora_included_headers dir files_out headers_out)
  cmake_parse_arguments(ARG "ANGLED" "" "" ${ARGN})
  if(ARG_ANGLED)
    set(named "<([^>]+)>")
  else()
    set(named "[\"<]([^\">]+)[\">]")
  endif()
  file(GLOB files ${dir}/*.cpp ${dir}/*.c ${dir}/*.h)
  set(including "")
  set(headers "")
  foreach(f IN LISTS files)
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*${named}")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*${named}.*$" "\\1" header "${line}")
      list(APPEND including ${f})
      list(APPEND headers ${header})
    endforeach()
  endforeach()
  set(${files_out} ${including} PARENT_SCOPE)
  set(${headers_out} ${headers} PARENT_SCOPE)
endfunction()
