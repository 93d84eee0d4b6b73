# SPDX-License-Identifier: GPL-3.0-or-later
# dump then build must give back the original file byte for byte.
execute_process(COMMAND ${TOOL} dump ${ROUTE} OUTPUT_FILE ${WORK}/roundtrip.csv RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "dump failed: ${rc}")
endif()
execute_process(COMMAND ${TOOL} build ${WORK}/roundtrip.csv -o ${WORK}/roundtrip.hy3 RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "build failed: ${rc}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${ROUTE} ${WORK}/roundtrip.hy3 RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "dump + build does not reproduce ${ROUTE}")
endif()
