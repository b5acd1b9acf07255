# SPDX-License-Identifier: MIT
# Compresses one file as Debian wants its documents: gzip -9n, the best compression and no name or
# time stamp in the header, so the same input always gives the same bytes.
#   cmake -DGZIP=/bin/gzip -DIN=file -DOUT=file.gz -P gzip_file.cmake
execute_process(COMMAND "${GZIP}" -9n -c "${IN}" OUTPUT_FILE "${OUT}.tmp" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${OUT}.tmp")
  message(FATAL_ERROR "gzip could not compress ${IN}: ${status}")
endif()
file(RENAME "${OUT}.tmp" "${OUT}")
