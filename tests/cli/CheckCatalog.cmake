# Brings a copy of the committed catalog PO up to date with karvo-cli's sources the way the target
# update_po does (CATALOG_SCRIPT, with the same variables), and fails when that changes it (a text of
# the sources missing from it, or one there that they no longer have) or when any text in it is
# untranslated or fuzzy.
set(copy ${WORK_DIR}/updated.po)
file(REMOVE ${copy})
set(OUT ${copy})
include(${CATALOG_SCRIPT})
file(READ ${PO} committed)
file(READ ${copy} updated)
if(NOT committed STREQUAL updated)
  execute_process(COMMAND diff -u ${PO} ${copy} OUTPUT_VARIABLE difference)
  message(FATAL_ERROR "${PO} is not what the sources give:\n${difference}\n"
    "Run `cmake --build <build> --target update_po`, then translate what it leaves untranslated.")
endif()
foreach(kind untranslated only-fuzzy)
  execute_process(COMMAND ${MSGATTRIB} --${kind} --no-wrap ${PO} OUTPUT_VARIABLE left COMMAND_ERROR_IS_FATAL ANY)
  if(NOT left STREQUAL "")
    message(FATAL_ERROR "${PO} holds texts without their translation (${kind}):\n${left}")
  endif()
endforeach()
