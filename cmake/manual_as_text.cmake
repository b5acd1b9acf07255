# SPDX-License-Identifier: MIT
# Renders one manual page as plain ASCII text with CR LF line ends, for the Windows package: its
# Windows text, which the page gives where Windows differs (paths, examples, exit codes) under the
# number register WN, set to 1 here.
# cmake -DMANDOC=... -DGROFF=... -DPAGE=page.1 -DTEXT=PAGE.TXT -P manual_as_text.cmake
file(READ ${PAGE} page)
set(source ${TEXT}.1)
file(WRITE ${source} ".nr WN 1\n${page}")
if(MANDOC)
  execute_process(COMMAND ${MANDOC} -T ascii ${source} OUTPUT_VARIABLE text RESULT_VARIABLE failed)
else()
  execute_process(COMMAND ${GROFF} -man -T ascii -P -c ${source} OUTPUT_VARIABLE text RESULT_VARIABLE failed)
endif()
file(REMOVE ${source})
if(failed)
  message(FATAL_ERROR "Cannot render ${PAGE}")
endif()
# Bold and underline are a character, a backspace and another: only the last one stays.
string(ASCII 8 backspace)
string(REGEX REPLACE ".${backspace}" "" text "${text}")
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${TEXT} "${text}")
