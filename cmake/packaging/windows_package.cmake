# SPDX-License-Identifier: MIT
# The Windows package (cpack in the Windows build): a ZIP that holds one folder, PITHY, so that
# extracted to C:\ it is the C:\PITHY that README.TXT and the Task Scheduler examples name. In it:
# the programs (${PITHY_PROGRAMS}), README.TXT (the readme for Windows), LICENSE.TXT and CHANGES.TXT,
# the manual pages as plain text in their Windows wording (manual/*.TXT), and the sample board with
# the Task Scheduler examples (examples/), every text with CR LF line ends. The pages are rendered on
# the build machine with mandoc or groff; without either the ZIP has no manual, and configuring
# says so. The programs go to ${CMAKE_INSTALL_BINDIR}, the same folder (the top CMakeLists.txt).
set(pithy_zip_folder ${CMAKE_INSTALL_BINDIR})
find_program(PITHY_MANDOC mandoc)
find_program(PITHY_GROFF groff)
set(pithy_manual_texts)
set(pithy_manual_pages)
if(PITHY_MANDOC OR PITHY_GROFF)
  foreach(page ${PITHY_PROGRAMS})
    set(source ${PROJECT_SOURCE_DIR}/docs/man/${page}.1)
    if(NOT EXISTS ${source})
      continue()
    endif()
    set(text ${CMAKE_BINARY_DIR}/manual/${page}.TXT)
    add_custom_command(OUTPUT ${text}
      COMMAND ${CMAKE_COMMAND} -DMANDOC=${PITHY_MANDOC} -DGROFF=${PITHY_GROFF}
              -DPAGE=${source} -DTEXT=${text}
              -P ${PROJECT_SOURCE_DIR}/cmake/manual_as_text.cmake
      DEPENDS ${source} ${PROJECT_SOURCE_DIR}/cmake/manual_as_text.cmake
      COMMENT "The manual page ${page}(1) as plain text, for Windows")
    list(APPEND pithy_manual_texts ${text})
    list(APPEND pithy_manual_pages ${source})
  endforeach()
  add_custom_target(pithy_manual_text ALL DEPENDS ${pithy_manual_texts})
  install(FILES ${pithy_manual_texts} DESTINATION ${pithy_zip_folder}/manual)
else()
  message(WARNING "Neither mandoc nor groff found: the Windows ZIP will have no manual pages")
endif()

# README.TXT, LICENSE.TXT and CHANGES.TXT.
set(pithy_windows_texts ${CMAKE_BINARY_DIR}/README.TXT ${CMAKE_BINARY_DIR}/LICENSE.TXT
    ${CMAKE_BINARY_DIR}/CHANGES.TXT)
list(JOIN PITHY_PROGRAMS "," pithy_program_names)
add_custom_command(OUTPUT ${pithy_windows_texts}
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DOUT_DIR=${CMAKE_BINARY_DIR}
          -DVERSION=${PROJECT_VERSION} -DPROGRAMS=${pithy_program_names}
          -P ${CMAKE_CURRENT_LIST_DIR}/windows_texts.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/docs/windows/README.TXT.in ${PROJECT_SOURCE_DIR}/LICENSE
          ${PROJECT_SOURCE_DIR}/docs/windows/CHANGES.TXT.in ${pithy_manual_pages} ${CMAKE_CURRENT_LIST_DIR}/windows_texts.cmake
  COMMENT "README.TXT, LICENSE.TXT and CHANGES.TXT for Windows")
add_custom_target(pithy_windows_texts ALL DEPENDS ${pithy_windows_texts})
install(FILES ${pithy_windows_texts} DESTINATION ${pithy_zip_folder})

# The sample board and the Task Scheduler examples; the cron, systemd and logrotate files stay out.
install(FILES examples/PITHY.CFG examples/PITHY.BBS DESTINATION ${pithy_zip_folder}/examples)
install(FILES examples/schedule/pithy-schtasks.cmd examples/schedule/pithy-task.xml
        DESTINATION ${pithy_zip_folder}/examples/schedule)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGING_INSTALL_PREFIX "")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_PACKAGE_FILE_NAME pithy-${PROJECT_VERSION}-windows-x64)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "The PITHY authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Daily quotation bulletins for bulletin board systems")
include(CPack)
