# include(ManPages) from a program's CMakeLists.txt installs the man pages
# (section 1, *.1) that stand beside it, compressed as Debian wants them.
file(GLOB caisson_man_pages CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.1")
include(CompressedFile)
foreach(page ${caisson_man_pages})
  caisson_compressed_file(${page} compressed)
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
