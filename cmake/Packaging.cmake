# The package of everything `cmake --install` puts in place: run `cpack` in
# the build folder. On Linux it is the Debian package
# caisson_<version>_<arch>.deb, its dependencies worked out from the
# programs' shared libraries (dpkg-shlibdeps); in a Windows build
# (scripts/build-windows) the zip caisson-<version>-windows-x64.zip.
set(CPACK_PACKAGE_NAME caisson)
set(CPACK_PACKAGE_VENDOR "The Caisson developers")
set(CPACK_PACKAGE_CONTACT "The Caisson developers")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Caisson developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "caisson (a desktop program) and caisson-cli convert Sokoban level
collections (.slc) into level texts and a batch file; calcwrap wraps each
level text into a TI-89 (.89y) or TI-92 Plus (.9xy) variable file, ready to
upload to the calculator.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# xdg-open, with which the window's Open folder shows the files it made.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
set(CPACK_STRIP_FILES ON)
if(WIN32)
  # The Windows programs come as a zip: one folder holding calcwrap.exe,
  # caisson-cli.exe, README.txt and the manuals as text.
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME caisson-${PROJECT_VERSION}-windows-x64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  # What every Debian package carries in /usr/share/doc/<package>, and the
  # README that the window's About box names.
  include(CompressedFile)
  caisson_compressed_file(${PROJECT_SOURCE_DIR}/packaging/changelog caisson_changelog)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${caisson_changelog}
                ${PROJECT_SOURCE_DIR}/README.md
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/caisson)
endif()
include(CPack)
