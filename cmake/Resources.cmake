# Embeds the files listed in resources/manifest.txt ("<name> <path>" per line, '#' comments)
# into the program as byte arrays, through the assembler's .incbin, so that nothing is
# read from the source tree at run time.
function(lumora_embed_resources target manifest)
  get_filename_component(base ${manifest} DIRECTORY)
  file(STRINGS ${manifest} lines)
  set(asm "    .section .rodata\n")
  set(decls "")
  set(rows "")
  set(deps ${manifest})
  set(i 0)
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    string(REGEX MATCH "^([^ \t]+)[ \t]+(.+)$" _ "${line}")
    set(name ${CMAKE_MATCH_1})
    set(path ${CMAKE_MATCH_2})
    if(NOT IS_ABSOLUTE ${path})
      if(EXISTS ${base}/${path})
        set(path ${base}/${path})
      else()
        set(path ${CMAKE_CURRENT_BINARY_DIR}/${path})
      endif()
    endif()
    list(APPEND deps ${path})
    string(APPEND asm "    .global lumora_res_${i}\n    .balign 16\nlumora_res_${i}:\n    .incbin \"${path}\"\n    .byte 0\n    .global lumora_res_${i}_end\nlumora_res_${i}_end:\n")
    string(APPEND decls "extern const unsigned char lumora_res_${i}[];\nextern const unsigned char lumora_res_${i}_end[];\n")
    string(APPEND rows "    {\"${name}\", lumora_res_${i}, static_cast<size_t>(lumora_res_${i}_end - lumora_res_${i}) - 1},\n")
    math(EXPR i "${i} + 1")
  endforeach()
  string(APPEND asm "    .section .note.GNU-stack,\"\",@progbits\n")
  set(out ${CMAKE_CURRENT_BINARY_DIR}/embedded)
  file(MAKE_DIRECTORY ${out})
  file(CONFIGURE OUTPUT ${out}/resources_data.S CONTENT "${asm}")
  file(CONFIGURE OUTPUT ${out}/resources_index.cpp CONTENT
"// Generated from resources/manifest.txt; do not edit.
#include \"embedded_resources.h\"
extern \"C\" {
${decls}}
static const EmbeddedResource kResources[] = {
${rows}    {nullptr, nullptr, 0}
};
std::span<const EmbeddedResource> EmbeddedResources()
{
    return {kResources, sizeof(kResources) / sizeof(kResources[0]) - 1};
}
")
  set_source_files_properties(${out}/resources_data.S PROPERTIES OBJECT_DEPENDS "${deps}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${manifest})
  add_library(${target} ${LUMORA_LIBRARY_TYPE} ${out}/resources_data.S ${out}/resources_index.cpp)
  target_include_directories(${target} PUBLIC ${base})
endfunction()
