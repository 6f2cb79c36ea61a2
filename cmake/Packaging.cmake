# Installing and packaging the game.
#
# Linux (`cmake --install`, `cpack -G DEB`): the program goes to games/, its
# sounds to share/vardholm/, a desktop entry, icons and AppStream metadata to
# where desktops look for them, the manual page to share/man/man6 and the
# licence and changelog to share/doc/vardholm.  The game plays fire.wav and
# explode.wav from its working directory, or else from share/vardholm beside
# its games/; the desktop entry starts it in share/vardholm too (its Path
# key), written for the prefix the install goes to.
#
# Windows (`cpack` in the cross build, or the `package` target): a zip of
# vardholm.exe, the two sounds, a read-me and the licence, all in one folder,
# since the exe also looks its sounds up in the folder it is started from.

set(CPACK_PACKAGE_NAME vardholm)
set(CPACK_PACKAGE_VENDOR "Vardholm project")
set(CPACK_PACKAGE_CONTACT "Vardholm project <team@vardholm.example>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://vardholm.example")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "two-player castle-siege artillery game")
set(CPACK_STRIP_FILES ON)

set(vardholm_packaging_dir ${PROJECT_SOURCE_DIR}/packaging)

if(WIN32)
  install(TARGETS vardholm RUNTIME DESTINATION .)
  install(FILES ${VARDHOLM_SOUND_FILES} DESTINATION .)
  # Notepad shows the read-me best with Windows line ends.
  configure_file(${vardholm_packaging_dir}/README-windows.txt ${PROJECT_BINARY_DIR}/packaging/README.txt
    @ONLY NEWLINE_STYLE CRLF)
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/packaging/LICENSE.txt
    @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/README.txt ${PROJECT_BINARY_DIR}/packaging/LICENSE.txt
    DESTINATION .)

  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME vardholm-${PROJECT_VERSION}-windows)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  include(GNUInstallDirs)
  set(vardholm_data_subdir ${CMAKE_INSTALL_DATADIR}/vardholm)

  # The program goes to games/ (VARDHOLM_INSTALL_GAMESDIR, set in
  # CMakeLists.txt, where the path from it to the data folder is made).
  install(TARGETS vardholm RUNTIME DESTINATION ${VARDHOLM_INSTALL_GAMESDIR})
  install(FILES ${VARDHOLM_SOUND_FILES} DESTINATION ${vardholm_data_subdir})

  # The desktop icons, written from the castle's pixel map.
  set(icon_tool ${vardholm_packaging_dir}/make_icons.py)
  set(icon_dir ${PROJECT_BINARY_DIR}/packaging/icons)
  set(icon_sizes 16 32 48 64 128 256)
  set(icon_files)
  foreach(size ${icon_sizes})
    list(APPEND icon_files ${icon_dir}/${size}x${size}/vardholm.png)
  endforeach()
  add_custom_command(
    OUTPUT ${icon_files}
    COMMAND ${Python3_EXECUTABLE} ${icon_tool} ${PROJECT_SOURCE_DIR}/resources/art ${icon_dir}
    DEPENDS ${icon_tool} ${PROJECT_SOURCE_DIR}/tools/art/make_art.py ${PROJECT_SOURCE_DIR}/resources/art/130.txt
    COMMENT "Writing the desktop icons from the castle's pixel map"
    VERBATIM)
  add_custom_target(vardholm_desktop_icons ALL DEPENDS ${icon_files})
  foreach(size ${icon_sizes})
    install(FILES ${icon_dir}/${size}x${size}/vardholm.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()

  # The desktop entry names the folder of the sounds as an absolute path, so
  # it is written when installing, for the prefix of that install (cpack
  # installs into its own prefix, /usr).  Each destination gets its own copy
  # in the build tree, so that two installs at once do not share one file.
  set(desktop_in ${vardholm_packaging_dir}/vardholm.desktop.in)
  set(desktop_tmp ${PROJECT_BINARY_DIR}/packaging/install)
  install(CODE "
    set(VARDHOLM_DATA_DIR \"\${CMAKE_INSTALL_PREFIX}/${vardholm_data_subdir}\")
    string(MD5 vardholm_destination \"\$ENV{DESTDIR}|\${CMAKE_INSTALL_PREFIX}\")
    set(vardholm_desktop \"${desktop_tmp}/\${vardholm_destination}/vardholm.desktop\")
    configure_file(\"${desktop_in}\" \"\${vardholm_desktop}\" @ONLY)
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\"
      TYPE FILE FILES \"\${vardholm_desktop}\")
  ")

  configure_file(${vardholm_packaging_dir}/vardholm.metainfo.xml.in
    ${PROJECT_BINARY_DIR}/packaging/vardholm.metainfo.xml @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/vardholm.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${vardholm_packaging_dir}/copyright ${PROJECT_SOURCE_DIR}/LICENSE
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vardholm)

  # The manual page and the changelog, compressed as Debian wants them (gzip
  # -9, with no name or time stamp in the header, so the package is the same
  # from one build to the next).
  find_program(VARDHOLM_GZIP gzip REQUIRED)
  mark_as_advanced(VARDHOLM_GZIP)
  set(doc_dir ${PROJECT_BINARY_DIR}/packaging/doc)
  set(doc_files ${doc_dir}/vardholm.6.gz ${doc_dir}/changelog.gz)
  add_custom_command(
    OUTPUT ${doc_files}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${doc_dir}
    COMMAND ${VARDHOLM_GZIP} -9nc ${vardholm_packaging_dir}/vardholm.6 > ${doc_dir}/vardholm.6.gz
    COMMAND ${VARDHOLM_GZIP} -9nc ${vardholm_packaging_dir}/changelog > ${doc_dir}/changelog.gz
    DEPENDS ${vardholm_packaging_dir}/vardholm.6 ${vardholm_packaging_dir}/changelog
    COMMENT "Compressing the manual page and the changelog")
  add_custom_target(vardholm_docs ALL DEPENDS ${doc_files})
  install(FILES ${doc_dir}/vardholm.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
  install(FILES ${doc_dir}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vardholm)

  # The Debian package.
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Vardholm project <team@vardholm.example>")
  # The package's synopsis is the summary above; this is the text under it.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Two players share one mouse. Each builds a castle of twenty parts on a
small grid; then they take turns firing cannonballs at each other's castle,
aiming with the mouse, until one castle is knocked out. A three-headed
dragon walks the hills between the castles and a witch crosses the sky.")
  # The game's fonts are mapped to Arial, which fontconfig finds as
  # Liberation Sans (with Cyrillic letters); without it every text is blank.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation")
  # dpkg-shlibdeps reads the runtime packages off the libraries the program
  # is linked with; without it, these are the same for Debian 12 and later.
  find_program(VARDHOLM_DPKG_SHLIBDEPS dpkg-shlibdeps)
  mark_as_advanced(VARDHOLM_DPKG_SHLIBDEPS)
  if(VARDHOLM_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  else()
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS
      ", libc6, libgcc-s1, libstdc++6, libsdl2-2.0-0, libfreetype6, libfontconfig1, libx11-6, libxfixes3,"
      " libxrandr2, libwayland-client0")
  endif()
endif()

include(CPack)
