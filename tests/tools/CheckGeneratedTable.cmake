# Regenerates one committed table into the build tree and fails when it differs from the committed
# copy: a table edited by hand, or a generator changed without regenerating, shows here.
#   cmake -DPYTHON=... -DGENERATOR=tools/gen_x.py -DOUTPUT_OPTION=--output -DCOMMITTED=engine/codec/generated/x.inc
#         -DFRESH=<build>/generated/x.inc -P CheckGeneratedTable.cmake
execute_process(COMMAND ${PYTHON} ${GENERATOR} ${OUTPUT_OPTION} ${FRESH} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${GENERATOR} failed (${status})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${COMMITTED} ${FRESH} RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "${COMMITTED} is not what ${GENERATOR} makes; regenerate it (diff ${COMMITTED} ${FRESH})")
endif()
