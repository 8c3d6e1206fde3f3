# Runs lupdate over the window's sources into a copy of the committed .ts (TS), the way the
# target update_translations does (the project PROJECT, the options OPTIONS), and fails when that
# changes the copy (a text is missing from it, or one is there that the sources no longer have)
# or when any text in it is without its translation.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
get_filename_component(name ${TS} NAME)
set(copy ${WORK_DIR}/${name})
configure_file(${TS} ${copy} COPYONLY)

include(${PROJECT})
file(WRITE ${WORK_DIR}/project.cmake
  "set(lupdate_project_file \"${lupdate_project_file}\")\n"
  "set(lupdate_include_paths \"${lupdate_include_paths}\")\n"
  "set(lupdate_sources \"${lupdate_sources}\")\n"
  "set(lupdate_translations \"${copy}\")\n")
execute_process(COMMAND ${CMAKE_COMMAND} -DIN_FILE=${WORK_DIR}/project.cmake -DOUT_FILE=${WORK_DIR}/project.json
  -P ${GENERATOR} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${LUPDATE} -project ${WORK_DIR}/project.json ${OPTIONS}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "lupdate failed (${result}):\n${output}")
endif()

file(READ ${TS} committed)
file(READ ${copy} updated)
if(NOT committed STREQUAL updated)
  execute_process(COMMAND diff -u ${TS} ${copy} OUTPUT_VARIABLE difference)
  message(FATAL_ERROR "${name} is not what the sources give (${output}):\n${difference}\n"
    "Run `cmake --build <build> --target update_translations`, then translate what it marks unfinished.")
endif()
foreach(pattern "type=\"unfinished\"" "type=\"vanished\"" "type=\"obsolete\"" "<translation></translation>"
    "<translation/>" "<numerusform></numerusform>" "<numerusform/>")
  string(FIND "${committed}" "${pattern}" at)
  if(NOT at EQUAL -1)
    string(SUBSTRING "${committed}" ${at} 200 context)
    message(FATAL_ERROR "${name} holds a text without its translation (${pattern}):\n${context}")
  endif()
endforeach()
