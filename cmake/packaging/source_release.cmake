# SPDX-License-Identifier: MIT
# Read by cpack for every package it makes (CPACK_PROJECT_CONFIG_FILE). For the source release it
# copies the files git tracks, as they are in the work tree, into a staging folder and packs that
# folder instead of the source tree, so build folders, fuzzing work and anything else untracked
# never reach the tarball, and files added to the project later always do.
if(NOT CPACK_PACKAGE_FILE_NAME STREQUAL CPACK_SOURCE_PACKAGE_FILE_NAME)
  return()  # a binary package
endif()
if(NOT CPACK_PITHY_GIT OR NOT EXISTS "${CPACK_PITHY_SOURCE_DIR}/.git")
  # An unpacked release: the tree less what building and fuzzing leave in it.
  message(STATUS "Source release: not a git checkout, packing the tree less its build folders")
  string(REGEX REPLACE "([.+*?^$()|])" "\\\\\\1" top "${CPACK_PITHY_SOURCE_DIR}")
  string(REPLACE "[" "\\[" top "${top}")
  string(REPLACE "]" "\\]" top "${top}")
  set(CPACK_IGNORE_FILES "^${top}/build[^/]*/" "^${top}/fuzz/build/" "/\\.git(/|$)" "~$" "\\.swp$")
  return()
endif()

execute_process(COMMAND "${CPACK_PITHY_GIT}" -c core.quotepath=off ls-files
                WORKING_DIRECTORY "${CPACK_PITHY_SOURCE_DIR}"
                OUTPUT_VARIABLE tracked RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Source release: git ls-files failed in ${CPACK_PITHY_SOURCE_DIR}")
endif()
if(tracked MATCHES "[;\\[\\]]")
  message(FATAL_ERROR "Source release: a tracked file name holds ';', '[' or ']'")
endif()
string(REGEX REPLACE "\n$" "" tracked "${tracked}")
string(REPLACE "\n" ";" tracked "${tracked}")

set(staging "${CPACK_PITHY_SOURCE_STAGING}")
file(REMOVE_RECURSE "${staging}")
set(count 0)
foreach(path IN LISTS tracked)
  set(from "${CPACK_PITHY_SOURCE_DIR}/${path}")
  if(NOT EXISTS "${from}" AND NOT IS_SYMLINK "${from}")
    continue()  # deleted in the work tree, not yet committed
  endif()
  get_filename_component(folder "${staging}/${path}" DIRECTORY)
  file(COPY "${from}" DESTINATION "${folder}")
  math(EXPR count "${count} + 1")
endforeach()
message(STATUS "Source release: ${count} tracked files")
set(CPACK_INSTALLED_DIRECTORIES "${staging};/")
set(CPACK_IGNORE_FILES "")
