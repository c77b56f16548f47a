# Refuses a folder that includes a header of a folder it does not link: a lower layer including a
# higher one, or one module screen folder including a sibling it does not depend on. Every
# library exports all of src/ as its include root, so only this check can tell.
#
# Build step:  cmake -DLIBRARY=<name> -DSOURCE_DIR=<dir> -DSRC_ROOT=<src> -DSEES=<a,b,...>
#                    [-DLOADS=<x/y/h.h,...>] -DSTAMP=<file> -P <this file>
# SEES names the folders below SRC_ROOT whose headers the folder may include (its own and those of
# the libraries it links); LOADS names single headers of a module the folder loads on first use.

cmake_minimum_required(VERSION 3.25)
string(REPLACE "," ";" sees "${SEES}")
string(REPLACE "," ";" loads "${LOADS}")

# The folders that are libraries of their own, longest first, so "media/player/x.h" is the
# player's and not the media folder's.
file(GLOB_RECURSE lists RELATIVE ${SRC_ROOT} ${SRC_ROOT}/*/CMakeLists.txt)
set(folders "")
foreach(l IN LISTS lists)
  get_filename_component(d ${l} DIRECTORY)
  list(APPEND folders ${d})
endforeach()
list(SORT folders COMPARE STRING ORDER DESCENDING)

include(${CMAKE_CURRENT_LIST_DIR}/IncludedHeaders.cmake)
lumora_included_headers(${SOURCE_DIR} files headers)
set(faults "")
foreach(f header IN ZIP_LISTS files headers)
  if(header IN_LIST loads)
    continue()
  endif()
  foreach(folder IN LISTS folders)
    string(LENGTH "${folder}/" n)
    string(SUBSTRING "${header}" 0 ${n} prefix)
    if(prefix STREQUAL "${folder}/")
      if(NOT folder IN_LIST sees)
        file(RELATIVE_PATH rel ${SRC_ROOT} ${f})
        string(APPEND faults "  src/${rel}: \"${header}\" belongs to src/${folder}, which ${LIBRARY} does not link\n")
      endif()
      break()
    endif()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "${LIBRARY} includes a layer above it or beside it:\n${faults}"
                      "A lower layer offers an interface that the higher one implements "
                      "(as MainWindowAccess in src/ui does for the main window).")
endif()
file(TOUCH ${STAMP})
