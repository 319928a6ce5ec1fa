# caisson_compressed_file(SOURCE OUT_VAR): SOURCE compressed with gzip -9n (no
# name, no time stamp: the same bytes on every build) into the current build
# folder as <name>.gz, made by the default target; OUT_VAR is its path.
include_guard(GLOBAL)
find_program(GZIP gzip REQUIRED)

function(caisson_compressed_file source out_var)
  get_filename_component(name ${source} NAME)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
  add_custom_command(OUTPUT ${output}
                     COMMAND ${GZIP} -9n -c ${source} > ${output}
                     DEPENDS ${source}
                     COMMENT "Compressing ${name}" VERBATIM)
  string(MAKE_C_IDENTIFIER "compress_${name}" target)
  add_custom_target(${target} ALL DEPENDS ${output})
  set(${out_var} ${output} PARENT_SCOPE)
endfunction()
