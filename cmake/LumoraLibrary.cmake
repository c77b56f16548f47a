# lumora_library(<name> DEPS <targets...> [PUBLIC_SYSTEM <libs...>] [SYSTEM <libs...>]
#                [MODULE | PROGRAM_MODULE <layers...>] [LOADS <headers...>])
# One library per source folder (static, shared in the sanitizer build); sources are picked up by glob so that adding a file
# needs no edit here. MODULE makes a shared library that the program loads on first use, put in
# the program's folder; it exports nothing but what its sources mark visible.
# PROGRAM_MODULE is a module built on the program's own layers: it uses their headers but links
# none of them (that would give it copies of the program's code and data); when the program
# loads it, the program's copies serve it (the program exports what its modules use, see
# lumora_export_to_modules). It exports all it defines, so that tests that link it can reach
# its classes; a test gets the layers linked after it.
#   DEPS           the layers below and wxWidgets, linked PUBLIC
#   PUBLIC_SYSTEM  system libraries the folder's own headers expose (linked PUBLIC)
#   SYSTEM         system libraries used inside the folder only (linked PRIVATE: their include
#                  folders and flags stay in this library)
# System libraries are named as in cmake/CheckSystemHeaders.cmake (GTK3, GIO, X11, CURL, OpenMP,
# LIBSECRET, CANBERRA, LIBVLC, GMIME, SODIUM, ZLIB, JPEG, PNG, TIFF, WEBKIT, WXSQLITE3, and POSIX for the plain system calls).
#   LOADS          the table header of each module the folder loads on first use (the one header
#                  of that module it may include)
# A source of the folder that includes a system library's header without naming that library
# here fails the build, and so does one that includes a header of a folder it does not link
# (cmake/CheckLayerIncludes.cmake): a folder sees its own headers, those of the layers it links
# and, in a module's subfolder, those its parent folder sees.
set(LUMORA_TARGET_OF_GTK3 PkgConfig::GTK3)
set(LUMORA_TARGET_OF_GIO PkgConfig::GIO)
set(LUMORA_TARGET_OF_X11 X11::X11)
# Libraries loaded on first use (src/platform/systemlibrary.h): their headers only, no link.
# libcurl with the first transfer, libcanberra with the first sound, libvlc with the first
# player, libsodium with the first signature check, libsecret with the
# first password, GMime with the first mail read or written.
foreach(lib CURL CANBERRA LIBVLC SODIUM LIBSECRET GMIME)
  string(TOLOWER ${lib} lower)
  add_library(lumora_${lower}_headers INTERFACE)
  target_include_directories(lumora_${lower}_headers SYSTEM INTERFACE ${${lib}_INCLUDE_DIRS})
  set(LUMORA_TARGET_OF_${lib} lumora_${lower}_headers)
endforeach()
# The mail code frees GMime's objects and strings with GLib's own calls.
target_link_libraries(lumora_gmime_headers INTERFACE PkgConfig::GIO)
set(LUMORA_TARGET_OF_OpenMP OpenMP::OpenMP_CXX)
set(LUMORA_TARGET_OF_ZLIB ZLIB::ZLIB)
set(LUMORA_TARGET_OF_JPEG JPEG::JPEG)
set(LUMORA_TARGET_OF_PNG PNG::PNG)
set(LUMORA_TARGET_OF_TIFF TIFF::TIFF)
set(LUMORA_TARGET_OF_WEBKIT PkgConfig::WEBKIT)
set(LUMORA_TARGET_OF_WXSQLITE3 PkgConfig::WXSQLITE3)
set(LUMORA_TARGET_OF_POSIX "") # the C library: nothing to link, only to permit

function(lumora_system_targets out)
  set(targets "")
  foreach(lib IN LISTS ARGN)
    if(NOT DEFINED LUMORA_TARGET_OF_${lib})
      message(FATAL_ERROR "lumora_library: unknown system library ${lib}")
    endif()
    list(APPEND targets ${LUMORA_TARGET_OF_${lib}})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The include root of one library, build/include/<name>: a folder per folder the library sees,
# with a link to each of its files (and of its subfolders but those that are libraries of their
# own), so that "data/db.h" is spelt as below src/ and a header of a folder the library does not
# link is not found at all. LOADS adds the one table header of each module loaded on first use.
function(lumora_include_folder name sees loads)
  set(root ${CMAKE_BINARY_DIR}/include/${name})
  # Only links to files and folders made here: a link to a folder would let REMOVE_RECURSE
  # reach the sources.
  file(REMOVE_RECURSE ${root})
  set(src ${PROJECT_SOURCE_DIR}/src)
  file(GLOB_RECURSE libraries RELATIVE ${src} ${src}/*/CMakeLists.txt)
  list(TRANSFORM libraries REPLACE "/CMakeLists.txt$" "")
  set(links ${loads})
  foreach(folder IN LISTS sees)
    # CONFIGURE_DEPENDS: a new header gets its link at the next build.
    file(GLOB_RECURSE entries CONFIGURE_DEPENDS RELATIVE ${src} ${src}/${folder}/*.h)
    foreach(e IN LISTS entries)
      set(own ${folder})
      foreach(l IN LISTS libraries)
        string(FIND "${e}" "${l}/" at)
        string(LENGTH "${l}" n)
        string(LENGTH "${own}" m)
        if(at EQUAL 0 AND n GREATER m)
          set(own ${l})
        endif()
      endforeach()
      if(own STREQUAL folder)
        list(APPEND links ${e})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES links)
  # A folder's private/ headers are its own: linked into a root of its own that the library
  # alone has on its include path, never into a root that another library sees.
  file(RELATIVE_PATH own_folder ${src} ${CMAKE_CURRENT_SOURCE_DIR})
  set(private_root ${CMAKE_BINARY_DIR}/include/${name}.private)
  file(REMOVE_RECURSE ${private_root})
  set(has_private FALSE)
  foreach(e IN LISTS links)
    set(to ${root})
    if(e MATCHES "(^|/)private/")
      if(NOT e MATCHES "^${own_folder}/private/[^/]+$")
        continue()
      endif()
      set(to ${private_root})
      set(has_private TRUE)
    endif()
    get_filename_component(d ${to}/${e} DIRECTORY)
    file(MAKE_DIRECTORY ${d})
    file(CREATE_LINK ${src}/${e} ${to}/${e} SYMBOLIC)
  endforeach()
  target_include_directories(${name} PUBLIC ${root})
  if(has_private)
    target_include_directories(${name} PRIVATE ${private_root})
  endif()
endfunction()

# Each compile of a library runs through cmake/check_opened_headers.py, which reads the
# dependency file the compiler wrote (every header it opened, however the include was spelt:
# through a macro, an absolute path, another library's include folder, a link) and stops the
# build when one of them is a header of a folder the library does not link. The compiler writes
# that file anyway, so the check costs no second reading of the sources.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
# The interpreter itself rather than a version manager's wrapper script, started without site
# packages (-S): it runs once per compile.
execute_process(COMMAND ${Python3_EXECUTABLE} -c "import sys; print(sys.executable)"
                OUTPUT_VARIABLE LUMORA_PYTHON OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT LUMORA_PYTHON)
  set(LUMORA_PYTHON ${Python3_EXECUTABLE})
endif()
function(lumora_check_opened_headers name sees loads)
  set(src ${PROJECT_SOURCE_DIR}/src)
  file(GLOB_RECURSE libraries RELATIVE ${src} ${src}/*/CMakeLists.txt)
  list(TRANSFORM libraries REPLACE "/CMakeLists.txt$" "")
  string(REPLACE ";" "," libraries "${libraries}")
  string(REPLACE ";" "," sees "${sees}")
  file(RELATIVE_PATH own ${src} ${CMAKE_CURRENT_SOURCE_DIR})
  set(check ${LUMORA_PYTHON} -S ${PROJECT_SOURCE_DIR}/cmake/check_opened_headers.py --library ${name}
      --src-root ${src} --folders ${libraries} --own ${own} --sees ${sees})
  if(loads)
    string(REPLACE ";" "," loads "${loads}")
    list(APPEND check --loads ${loads})
  endif()
  list(APPEND check --)
  foreach(lang C CXX)
    set_property(TARGET ${name} PROPERTY ${lang}_COMPILER_LAUNCHER ${check} ${CMAKE_${lang}_COMPILER_LAUNCHER})
  endforeach()
endfunction()

function(lumora_library name)
  cmake_parse_arguments(ARG "MODULE" "" "DEPS;PUBLIC_SYSTEM;SYSTEM;PROGRAM_MODULE;LOADS" ${ARGN})
  # The folder itself: a subfolder is a target of its own.
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  # Every file of the folder's tree is read by the include checks, subfolders too.
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)

  set(linked ${ARG_PUBLIC_SYSTEM} ${ARG_SYSTEM})
  string(REPLACE ";" "," linked "${linked}")
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}.headers-checked)
  set(checker ${PROJECT_SOURCE_DIR}/cmake/CheckSystemHeaders.cmake)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DLIBRARY=${name} -DSOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR}
            -DSRC_ROOT=${PROJECT_SOURCE_DIR}/src "-DLINKED=${linked}" -DSTAMP=${stamp} -P ${checker}
    DEPENDS ${srcs} ${headers} ${checker} ${PROJECT_SOURCE_DIR}/cmake/IncludedHeaders.cmake
    COMMENT "Checking the system headers of ${name}" VERBATIM)

  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  set(sees ${folder})
  get_filename_component(parent ${folder} DIRECTORY)
  if(parent)
    get_property(parent_sees GLOBAL PROPERTY LUMORA_SEES_${parent})
    list(APPEND sees ${parent_sees})
  endif()
  foreach(dep IN LISTS ARG_DEPS ARG_PROGRAM_MODULE)
    if(TARGET ${dep})
      get_property(dep_sees TARGET ${dep} PROPERTY LUMORA_SEES)
      list(APPEND sees ${dep_sees})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES sees)
  set_property(GLOBAL PROPERTY LUMORA_SEES_${folder} ${sees})
  string(REPLACE ";" "," sees_arg "${sees}")
  string(REPLACE ";" "," loads_arg "${ARG_LOADS}")
  set(layer_stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}.layers-checked)
  set(layer_checker ${PROJECT_SOURCE_DIR}/cmake/CheckLayerIncludes.cmake)
  add_custom_command(OUTPUT ${layer_stamp}
    COMMAND ${CMAKE_COMMAND} -DLIBRARY=${name} -DSOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR}
            -DSRC_ROOT=${PROJECT_SOURCE_DIR}/src "-DSEES=${sees_arg}" "-DLOADS=${loads_arg}"
            -DSTAMP=${layer_stamp} -P ${layer_checker}
    DEPENDS ${srcs} ${headers} ${layer_checker} ${PROJECT_SOURCE_DIR}/cmake/IncludedHeaders.cmake
    COMMENT "Checking the layers ${name} includes" VERBATIM)

  if(ARG_MODULE)
    # SHARED, not MODULE: tests link it directly, the program loads it from its folder.
    add_library(${name} SHARED ${srcs} ${stamp} ${layer_stamp})
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin
                          CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  elseif(ARG_PROGRAM_MODULE)
    add_library(${name} SHARED ${srcs} ${stamp} ${layer_stamp})
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
    if(LUMORA_LIBRARY_TYPE STREQUAL "SHARED")
      # Shared layers are one copy in the process however many libraries link them.
      target_link_libraries(${name} PUBLIC ${ARG_PROGRAM_MODULE})
    else()
      foreach(layer IN LISTS ARG_PROGRAM_MODULE)
        foreach(prop INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS)
          set_property(TARGET ${name} APPEND PROPERTY ${prop} $<TARGET_PROPERTY:${layer},INTERFACE_${prop}>)
        endforeach()
      endforeach()
      target_link_libraries(${name} INTERFACE ${ARG_PROGRAM_MODULE})
      set_property(GLOBAL APPEND PROPERTY LUMORA_PROGRAM_MODULES ${name})
    endif()
  else()
    add_library(${name} ${LUMORA_LIBRARY_TYPE} ${srcs} ${stamp} ${layer_stamp})
    set_property(GLOBAL APPEND PROPERTY LUMORA_LAYERS ${name})
  endif()
  lumora_include_folder(${name} "${sees}" "${ARG_LOADS}")
  lumora_check_opened_headers(${name} "${sees}" "${ARG_LOADS}")
  set_property(TARGET ${name} PROPERTY LUMORA_SEES ${sees})
  lumora_system_targets(public_system ${ARG_PUBLIC_SYSTEM})
  lumora_system_targets(private_system ${ARG_SYSTEM})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} ${public_system} PRIVATE ${private_system})
  target_precompile_headers(${name} PRIVATE <wx/wx.h> <string> <vector>)
  if(LUMORA_UNITY)
    lumora_unity_build(${name} ${srcs})
  endif()
endfunction()

# Makes the program export what its program modules use of it (functions, data, the type
# information of its classes) and take it from its layers though nothing else of the program
# uses it: the list comes from the built modules and layers, so it follows the code.
function(lumora_export_to_modules program)
  get_property(modules GLOBAL PROPERTY LUMORA_PROGRAM_MODULES)
  if(NOT modules)
    return()
  endif()
  get_property(layers GLOBAL PROPERTY LUMORA_LAYERS)
  set(exports ${CMAKE_CURRENT_BINARY_DIR}/${program}.exports)
  set(undefined ${CMAKE_CURRENT_BINARY_DIR}/${program}.undefined)
  set(module_files "")
  foreach(m IN LISTS modules)
    list(APPEND module_files $<TARGET_FILE:${m}>)
  endforeach()
  set(layer_files "")
  foreach(l IN LISTS layers)
    list(APPEND layer_files $<TARGET_FILE:${l}>)
  endforeach()
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_custom_command(OUTPUT ${exports} ${undefined}
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/cmake/module_exports.py ${CMAKE_NM}
            ${exports} ${undefined} --modules ${module_files} --layers ${layer_files}
    DEPENDS ${modules} ${layers} ${PROJECT_SOURCE_DIR}/cmake/module_exports.py
    COMMENT "Listing what ${program} exports to its modules" VERBATIM)
  add_custom_target(${program}_exports DEPENDS ${exports} ${undefined})
  add_dependencies(${program} ${program}_exports)
  target_link_options(${program} PRIVATE "LINKER:--dynamic-list=${exports}" "LINKER:@${undefined}")
  set_property(TARGET ${program} APPEND PROPERTY LINK_DEPENDS ${exports} ${undefined})
endfunction()
