# SPDX-License-Identifier: MIT
# Compresses INPUT into OUTPUT with "gzip -9n", run as "cmake -DGZIP=... -DINPUT=... -DOUTPUT=...
# -P Gzip.cmake". Debian wants documents compressed at the highest level, and without the file
# name and time stamp that plain gzip stores, so that two builds of one tree give the same bytes.
foreach(name GZIP INPUT OUTPUT)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "Gzip.cmake: ${name} is not set")
  endif()
endforeach()

# Written beside the target first, so that a failed run never leaves a truncated OUTPUT that a
# later build would take for up to date.
execute_process(COMMAND "${GZIP}" -9n -c "${INPUT}"
                OUTPUT_FILE "${OUTPUT}.part" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${OUTPUT}.part")
  message(FATAL_ERROR "Gzip.cmake: gzip -9n ${INPUT} failed: ${status}")
endif()
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
