# cmake -DIN=FILE -DOUT=FILE.gz -P gzip.cmake: FILE compressed as Debian
# wants it (gzip -9n: the best compression, no name or time stamp inside).
execute_process(COMMAND gzip -n9 -c ${IN} OUTPUT_FILE ${OUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${OUT})
  message(FATAL_ERROR "gzip ${IN}: ${status}")
endif()
