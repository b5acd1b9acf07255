# SPDX-License-Identifier: MIT
# The Windows package (cpack in the Windows build): a ZIP with the three programs at its top, the
# README, the manual pages as plain text with CR LF line ends (manual/*.TXT), and the sample board
# with the schedule examples (examples/). The pages are rendered on the build machine with mandoc
# or groff; without either the ZIP has no manual, and configuring says so.
find_program(PITHY_MANDOC mandoc)
find_program(PITHY_GROFF groff)
set(pithy_manual_texts)
if(PITHY_MANDOC OR PITHY_GROFF)
  foreach(page ${PITHY_PROGRAMS})
    set(text ${CMAKE_BINARY_DIR}/manual/${page}.TXT)
    add_custom_command(OUTPUT ${text}
      COMMAND ${CMAKE_COMMAND} -DMANDOC=${PITHY_MANDOC} -DGROFF=${PITHY_GROFF}
              -DPAGE=${PROJECT_SOURCE_DIR}/docs/man/${page}.1 -DTEXT=${text}
              -P ${PROJECT_SOURCE_DIR}/cmake/manual_as_text.cmake
      DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/${page}.1 ${PROJECT_SOURCE_DIR}/cmake/manual_as_text.cmake
      COMMENT "The manual page ${page}(1) as plain text")
    list(APPEND pithy_manual_texts ${text})
  endforeach()
  add_custom_target(pithy_manual_text ALL DEPENDS ${pithy_manual_texts})
  install(FILES ${pithy_manual_texts} DESTINATION manual)
else()
  message(WARNING "Neither mandoc nor groff found: the Windows ZIP will have no manual pages")
endif()
install(DIRECTORY examples/ DESTINATION examples)
install(FILES README.md DESTINATION .)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGING_INSTALL_PREFIX "")
set(CPACK_PACKAGE_FILE_NAME pithy-${PROJECT_VERSION}-windows-x64)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "The PITHY authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Daily quotation bulletins for bulletin board systems")
include(CPack)
