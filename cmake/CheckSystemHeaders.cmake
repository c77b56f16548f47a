# Refuses a layer that includes a system library's header without linking that library PRIVATE
# itself, so that no layer reaches a system facility through another layer's link line.
# Many of these headers sit on the compiler's default path, so only this check can tell. A
# "..." include that is not a file of the program's sources is looked up on the same path, so it
# is read as well.
#
# Build step:  cmake -DLIBRARY=<name> -DSOURCE_DIR=<dir> -DSRC_ROOT=<src> -DLINKED=<a,b,...> -DSTAMP=<file>
#                    -P <this file>
# LINKED names the system libraries the layer links (as in the table below), comma-separated.

# <header pattern (regex on the header's name)>=<the library it belongs to>
set(LUMORA_SYSTEM_HEADERS
  "^(gtk|gdk|gdk-pixbuf)/=GTK3"
  "^(glib|gio|gobject)/|^glib(-object|-unix)?\\.h$=GIO"
  "^X11/=X11"
  "^curl/=CURL"
  "^omp\\.h$=OpenMP"
  "^libsecret/=LIBSECRET"
  "^canberra\\.h$=CANBERRA"
  "^vlc/=LIBVLC"
  "^gmime/=GMIME"
  "^sodium(\\.h$|/)=SODIUM"
  "^zlib\\.h$=ZLIB"
  "^jpeglib\\.h$=JPEG"
  "^png\\.h$=PNG"
  "^tiff(io)?\\.h$=TIFF"
  "^(webkit2|JavaScriptCore)/=WEBKIT"
  "^sqlite3\\.h$|^wx/wxsqlite3\\.h$=WXSQLITE3"
  "^(unistd|fcntl|spawn|signal|poll|dirent|pwd|grp|dlfcn|termios|pthread|semaphore|execinfo)\\.h$|^sys/=POSIX")
# GTK brings GLib and GIO with it.
set(LUMORA_SYSTEM_IMPLIES_GTK3 GIO)

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
  string(REPLACE "," ";" linked "${LINKED}")
  foreach(l IN LISTS linked)
    if(DEFINED LUMORA_SYSTEM_IMPLIES_${l})
      list(APPEND linked ${LUMORA_SYSTEM_IMPLIES_${l}})
    endif()
  endforeach()
  include(${CMAKE_CURRENT_LIST_DIR}/IncludedHeaders.cmake)
  lumora_included_headers(${SOURCE_DIR} files headers QUOTED quoted)
  set(faults "")
  foreach(f header q IN ZIP_LISTS files headers quoted)
    if(q)
      get_filename_component(here ${f} DIRECTORY)
      if(EXISTS ${here}/${header} OR EXISTS ${SRC_ROOT}/${header})
        continue() # a header of the program's own
      endif()
      set(spelt "\"${header}\"")
    else()
      set(spelt "<${header}>")
    endif()
    foreach(row IN LISTS LUMORA_SYSTEM_HEADERS)
      string(REGEX REPLACE "=([A-Za-z0-9]+)$" "" pattern "${row}")
      string(REGEX MATCH "[A-Za-z0-9]+$" owner "${row}")
      if(header MATCHES "${pattern}" AND NOT owner IN_LIST linked)
        file(RELATIVE_PATH rel ${SOURCE_DIR}/../.. ${f})
        string(APPEND faults "  ${rel}: ${spelt} belongs to ${owner}, which ${LIBRARY} does not link\n")
      endif()
    endforeach()
  endforeach()
  if(faults)
    message(FATAL_ERROR "${LIBRARY} reaches past its seams:\n${faults}"
                        "Go through the layer that owns the facility (src/platform for the system).")
  endif()
  file(TOUCH ${STAMP})
endif()
