# SPDX-License-Identifier: MIT
# Installed documents, the Debian package and the source release.
#
# Debian wants its documents in their own shape: the copyright file in its machine-readable format,
# the change log in Debian's format as usr/share/doc/pithy/changelog.gz, and the manual pages
# compressed. They are made here from LICENSE, CHANGELOG.md and docs/man/*.1, so each fact stands
# once in the tree. The same files go into a plain `cmake --install`.
set(PITHY_MAINTAINER "The PITHY authors <pithy@users.noreply.github.com>")
set(pithy_doc_build_dir ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${pithy_doc_build_dir})

# The copyright file (DEP-5), with the licence text of LICENSE.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE pithy_license)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" pithy_copyright_line "${pithy_license}")
set(pithy_copyright "${CMAKE_MATCH_1}")
string(FIND "${pithy_license}" "Permission is hereby granted" pithy_license_start)
if(pithy_copyright STREQUAL "" OR pithy_license_start LESS 0)
  message(FATAL_ERROR "LICENSE does not hold the MIT licence with its copyright line")
endif()
string(SUBSTRING "${pithy_license}" ${pithy_license_start} -1 pithy_license_body)
string(STRIP "${pithy_license_body}" pithy_license_body)
string(REPLACE "\n\n" "\n.\n" pithy_license_body "${pithy_license_body}")
string(REPLACE "\n" "\n " pithy_license_body "${pithy_license_body}")
file(WRITE ${pithy_doc_build_dir}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${PROJECT_NAME}
Upstream-Contact: ${PITHY_MAINTAINER}

Files: *
Copyright: ${pithy_copyright}
License: Expat

License: Expat
 ${pithy_license_body}
")
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)

# The change log and the manual pages, compressed with gzip -9n at build time.
set(pithy_manual_pages ${PITHY_PROGRAMS})
find_program(PITHY_GZIP gzip)
if(PITHY_GZIP)
  set(pithy_compressed_docs)
  foreach(page ${pithy_manual_pages})
    set(compressed ${pithy_doc_build_dir}/${page}.1.gz)
    add_custom_command(OUTPUT ${compressed}
      COMMAND ${CMAKE_COMMAND} -DGZIP=${PITHY_GZIP} -DIN=${PROJECT_SOURCE_DIR}/docs/man/${page}.1
              -DOUT=${compressed} -P ${CMAKE_CURRENT_LIST_DIR}/gzip_file.cmake
      DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/${page}.1 ${CMAKE_CURRENT_LIST_DIR}/gzip_file.cmake
      COMMENT "Compressing the manual page ${page}.1" VERBATIM)
    list(APPEND pithy_compressed_docs ${compressed})
    install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
  add_custom_command(OUTPUT ${pithy_doc_build_dir}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/CHANGELOG.md -DOUT=${pithy_doc_build_dir}/changelog
            -DPACKAGE=${PROJECT_NAME} -DVERSION=${PROJECT_VERSION} -DMAINTAINER=${PITHY_MAINTAINER}
            -P ${CMAKE_CURRENT_LIST_DIR}/debian_changelog.cmake
    COMMAND ${CMAKE_COMMAND} -DGZIP=${PITHY_GZIP} -DIN=${pithy_doc_build_dir}/changelog
            -DOUT=${pithy_doc_build_dir}/changelog.gz -P ${CMAKE_CURRENT_LIST_DIR}/gzip_file.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${CMAKE_CURRENT_LIST_DIR}/debian_changelog.cmake
            ${CMAKE_CURRENT_LIST_DIR}/gzip_file.cmake
    COMMENT "Making the Debian change log from CHANGELOG.md" VERBATIM)
  list(APPEND pithy_compressed_docs ${pithy_doc_build_dir}/changelog.gz)
  add_custom_target(pithy_docs ALL DEPENDS ${pithy_compressed_docs})
  install(FILES ${pithy_doc_build_dir}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
else()
  # A host without gzip installs the pages and the change log as they are.
  foreach(page ${pithy_manual_pages})
    install(FILES ${PROJECT_SOURCE_DIR}/docs/man/${page}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
  install(FILES ${PROJECT_SOURCE_DIR}/CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
install(FILES ${pithy_doc_build_dir}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package: `cd build && cpack -G DEB` makes pithy_<version>_<arch>.deb.
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "The PITHY authors")
set(CPACK_PACKAGE_CONTACT "${PITHY_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Daily quotation bulletins for bulletin board systems")
# The extended description, its lines within Debian's 80 columns.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"PITHY gives the callers of a bulletin board a fresh quotation every day. Run
unattended each night, from cron or a systemd timer, it takes the next
quotation, or a random one, from the sysop's quote file and writes it into
three bulletins: ANSI colour, plain PC characters and Avatar.

The package holds five programs: PITHY, the nightly job; PITHYCFG, the
full-screen editor of its configuration; CFGUPDAT, which converts a
configuration of release 4.60 once; PITHYVIEW, which shows the bulletins as a
caller's terminal shows them; and PITHYCHK, which checks a board as the next
run will meet it and repairs what needs no choice. Every file of a run is
prepared before the first one changes, so a run that fails leaves the old
bulletins in place, and only one run at a time works on a board.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)  # with the toolchain's own strip in a cross build
# The libraries the programs load, from dpkg-shlibdeps. The Raspberry Pi builds (the arm64 and
# armhf presets) are linked statically: they load nothing, and dpkg-shlibdeps cannot read
# another architecture's programs anyway. Their package is named for the Debian architecture of
# the processor it was built for, not for this host's.
if(PITHY_STATIC)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  # lintian takes any statically linked program for a mistake unless the package says otherwise.
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/static.lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          RENAME ${PROJECT_NAME})
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
if(CMAKE_CROSSCOMPILING)
  string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" pithy_deb_processor)
  if(pithy_deb_processor MATCHES "^(aarch64|arm64)$")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
  elseif(pithy_deb_processor MATCHES "^arm")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE armhf)  # the gnueabihf toolchain: hard-float ABI
  elseif(pithy_deb_processor MATCHES "^(x86_64|amd64)$")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
  else()
    message(WARNING "No Debian architecture known for ${CMAKE_SYSTEM_PROCESSOR}: cpack -G DEB names this host's")
  endif()
endif()

# The source release: `cpack --config build/CPackSourceConfig.cmake` makes pithy-<version>.tar.gz
# holding exactly the files git tracks (see source_release.cmake); outside a git checkout, the
# tree less the build folders.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION})
find_package(Git QUIET)
set(CPACK_PITHY_GIT "${GIT_EXECUTABLE}")
set(CPACK_PITHY_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
set(CPACK_PITHY_SOURCE_STAGING "${PROJECT_BINARY_DIR}/source-release")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/source_release.cmake)
include(CPack)
