# What cmake --install installs, and the Debian package made of the same
# files: cpack -G DEB in the build tree gives bsqlist_VERSION_ARCH.deb.
# Included from the top, after docs/, whose manual pages and documents it
# installs, and cmake/page.cmake, whose page it installs.
include(GNUInstallDirs)

install(TARGETS bsqlist bsq2json bsq2mid bsqdiff bsqsurvey RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The page, when the build makes it (cmake/page.cmake).
if(bsqlist_page)
  install(FILES ${bsqlist_page} DESTINATION ${CMAKE_INSTALL_DATADIR}/bsqlist)
endif()
install(FILES ${bsqlist_manual_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${bsqlist_documents} DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The example of bsq2mid's program map (-m MAP).
install(FILES ${PROJECT_SOURCE_DIR}/examples/gm.map DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

set(CPACK_PACKAGE_NAME bsqlist)
set(CPACK_PACKAGE_VENDOR "The bsqlist authors")
set(CPACK_PACKAGE_CONTACT "The bsqlist authors <bsqlist@example.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "list, convert and compare KORG arranger backing sequence (BSQ) files")
set(CPACK_PACKAGE_DESCRIPTION "A KORG arranger keyboard keeps ten backing sequences in one BSQ file.
This package reads such files, and only reads them:
 - bsqlist prints a complete, human-readable listing of a file: its
   parameter blocks, where every track starts, and every event;
 - bsq2json writes the same content as one JSON document, for scripts;
 - bsq2mid writes each used backing sequence as a Standard MIDI File,
   so that it can be played and edited in any sequencer;
 - bsqdiff compares two files by their structure, field by field and
   event by event, like diff -u in the listing's words or as JSON;
 - bsqsurvey counts what every byte holds across a collection of files,
   and tells which known field each unknown byte follows.
Values whose meaning is not known show as placeholders, never as errors.")
if(bsqlist_page)
  string(APPEND CPACK_PACKAGE_DESCRIPTION "
/usr/share/bsqlist/bsqview.html, opened in a browser, shows a file's listing,
draws its BSEQs as piano rolls and plays them, on the same code.")
endif()
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
