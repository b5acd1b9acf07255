# SPDX-License-Identifier: MIT
# Renders one manual page as plain ASCII text with CR LF line ends, for the Windows package.
# cmake -DMANDOC=... -DGROFF=... -DPAGE=page.1 -DTEXT=PAGE.TXT -P manual_as_text.cmake
if(MANDOC)
  execute_process(COMMAND ${MANDOC} -T ascii ${PAGE} OUTPUT_VARIABLE text RESULT_VARIABLE failed)
else()
  execute_process(COMMAND ${GROFF} -man -T ascii -P -c ${PAGE} OUTPUT_VARIABLE text RESULT_VARIABLE failed)
endif()
if(failed)
  message(FATAL_ERROR "Cannot render ${PAGE}")
endif()
# Bold and underline are a character, a backspace and another: only the last one stays.
string(ASCII 8 backspace)
string(REGEX REPLACE ".${backspace}" "" text "${text}")
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${TEXT} "${text}")
