# lumora_unity_build(<target> <sources...>): compiles the target's files LUMORA_UNITY_FILES to a
# unit. Under the sanitizers most of a file's compile time goes into the toolkit's and the
# standard library's inline code, which each file instrumented again. A file that includes Xlib
# is compiled on its own: its macros (None, Status, Bool) would reach the files after it; so is
# one that defines a macro before its first include, since it means to change what a header
# says (a header that another file of the unit included before has been read already).
set(LUMORA_UNITY_FILES 8 CACHE STRING "Files compiled in one unit where units are on")

function(lumora_unity_build target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${LUMORA_UNITY_FILES})
  # A unit's files share one anonymous namespace, which GCC warns of for each class in it
  # that a named class holds.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  foreach(source IN LISTS ARGN)
    file(STRINGS ${source} x11 REGEX "^#include <(X11/|gdk/gdkx\\.h)")
    file(STRINGS ${source} directives REGEX "^#(define|include)")
    list(POP_FRONT directives first)
    if(x11 OR first MATCHES "^#define")
      set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()
