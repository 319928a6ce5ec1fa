# include(ManPages) from a program's CMakeLists.txt installs the man pages
# (section 1, *.1) that stand beside it, compressed as Debian wants them.
# Windows has no man: there each page is installed as plain text,
# <name>.txt with CR LF line ends, formatted on the build machine with groff.
file(GLOB caisson_man_pages CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.1")
if(NOT WIN32)
  include(CompressedFile)
  foreach(page ${caisson_man_pages})
    caisson_compressed_file(${page} compressed)
    install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
  return()
endif()

find_program(GROFF groff REQUIRED)
foreach(page IN LISTS caisson_man_pages)
  get_filename_component(name "${page}" NAME_WE)
  set(text "${CMAKE_CURRENT_BINARY_DIR}/${name}.txt")
  add_custom_command(
    OUTPUT "${text}"
    COMMAND ${CMAKE_COMMAND} -DGROFF=${GROFF} -DPAGE=${page} -DTEXT=${text}
            -P "${PROJECT_SOURCE_DIR}/cmake/ManPageText.cmake"
    DEPENDS "${page}" "${PROJECT_SOURCE_DIR}/cmake/ManPageText.cmake"
    COMMENT "Formatting ${name}(1) as text")
  add_custom_target(${name}_manual_text ALL DEPENDS "${text}")
  install(FILES "${text}" DESTINATION .)
endforeach()
