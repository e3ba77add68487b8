# Holds the checked-in docs/bsq.ksy against what `bsq2json --ksy` writes from
# the field tables, byte for byte:
#   cmake -DBSQ2JSON=bsq2json -DKSY=docs/bsq.ksy -DOUT=file -P generated.cmake
# On a difference it shows it (with diff, where there is one) and fails.
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${BSQ2JSON} --ksy OUTPUT_FILE ${OUT} ERROR_VARIABLE errors
  RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
  message(FATAL_ERROR "bsq2json --ksy: exit ${status}: ${errors}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${KSY} ${OUT} RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  find_program(DIFF diff)
  if(DIFF)
    execute_process(COMMAND ${DIFF} -u ${KSY} ${OUT})
  endif()
  message(FATAL_ERROR "${KSY} is not what bsq2json --ksy writes "
    "(write it again: bsq2json --ksy > docs/bsq.ksy)")
endif()
