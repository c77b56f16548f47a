# Refuses a folder that includes a header of a folder it does not link: a lower layer including a
# higher one, or one module screen folder including a sibling it does not depend on. The
# compiler's include path already holds only the linked folders (build/include/<library>), but
# a spelling relative to the including file ("../shell/mainframe.h") reaches past any include
# path: so every include is resolved here as the compiler would, from the including file's own
# folder first, to its real path, and refused when that lies in a folder the library does not link.
# Every file of the folder's tree is read, subfolders too (but not a subfolder that is a library
# of its own: it is checked as one). A header in a folder's private/ subfolder is that folder's
# own: any other library that includes it is refused too.
#
# Build step:  cmake -DLIBRARY=<name> -DSOURCE_DIR=<dir> -DSRC_ROOT=<src> -DSEES=<a,b,...>
#                    [-DLOADS=<x/y/h.h,...>] -DSTAMP=<file> -P <this file>
# SEES names the folders below SRC_ROOT whose headers the folder may include (its own and those of
# the libraries it links); LOADS names single headers of a module the folder loads on first use.

cmake_minimum_required(VERSION 3.25)
string(REPLACE "," ";" sees "${SEES}")
string(REPLACE "," ";" loads "${LOADS}")
file(REAL_PATH ${SRC_ROOT} root)
file(REAL_PATH ${SOURCE_DIR} own)
file(RELATIVE_PATH own ${root} ${own})

# The folders that are libraries of their own, longest first, so "media/player/x.h" is the
# player's and not the media folder's.
file(GLOB_RECURSE lists RELATIVE ${root} ${root}/*/CMakeLists.txt)
set(folders "")
foreach(l IN LISTS lists)
  get_filename_component(d ${l} DIRECTORY)
  list(APPEND folders ${d})
endforeach()
list(SORT folders COMPARE STRING ORDER DESCENDING)
set(allowed "")
foreach(h IN LISTS loads)
  file(REAL_PATH ${root}/${h} real)
  list(APPEND allowed ${real})
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/IncludedHeaders.cmake)
lumora_included_headers(${SOURCE_DIR} files headers QUOTED quoted)
set(faults "")
foreach(f header q IN ZIP_LISTS files headers quoted)
  # As the compiler looks: a "..." header beside the including file first, then on the include
  # path, whose folders are spelt as below src/.
  get_filename_component(here ${f} DIRECTORY)
  set(path "")
  if(q AND EXISTS ${here}/${header} AND NOT IS_DIRECTORY ${here}/${header})
    set(path ${here}/${header})
  elseif(EXISTS ${root}/${header} AND NOT IS_DIRECTORY ${root}/${header})
    set(path ${root}/${header})
  else()
    continue() # a system header
  endif()
  file(REAL_PATH ${path} real)
  if(real IN_LIST allowed)
    continue()
  endif()
  string(FIND "${real}" "${root}/" at)
  if(NOT at EQUAL 0)
    continue() # outside the program's sources
  endif()
  file(RELATIVE_PATH inside ${root} ${real})
  set(owner "")
  foreach(folder IN LISTS folders)
    string(FIND "${inside}" "${folder}/" at)
    if(at EQUAL 0)
      set(owner ${folder})
      break()
    endif()
  endforeach()
  file(RELATIVE_PATH rel ${root} ${f})
  if(owner AND owner IN_LIST sees AND NOT owner STREQUAL own AND inside MATCHES "^${owner}/private/")
    string(APPEND faults "  src/${rel}: \"${header}\" is src/${inside}, which is private to src/${owner}: "
                         "${LIBRARY} may not include it\n")
  elseif(NOT owner OR NOT owner IN_LIST sees)
    if(owner)
      set(where "src/${owner}")
    else()
      set(where "no library")
    endif()
    if(header STREQUAL inside)
      string(APPEND faults "  src/${rel}: \"${header}\" belongs to ${where}, which ${LIBRARY} does not link\n")
    else()
      string(APPEND faults "  src/${rel}: \"${header}\" is src/${inside}, which belongs to ${where}, which ${LIBRARY} does not link\n")
    endif()
  endif()
endforeach()
if(faults)
  message(FATAL_ERROR "${LIBRARY} includes a layer above it or beside it:\n${faults}"
                      "A lower layer offers an interface that the higher one implements "
                      "(as MainWindowAccess in src/ui does for the main window).")
endif()
file(TOUCH ${STAMP})
