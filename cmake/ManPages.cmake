# include(ManPages) from a program's CMakeLists.txt installs the man pages
# (section 1, *.1) that stand beside it.
file(GLOB caisson_man_pages CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.1")
install(FILES ${caisson_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
