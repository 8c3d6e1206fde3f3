# Brings a catalog of karvo-cli's texts up to date with the sources: xgettext collects the texts
# of the sources in SOURCE_DIR (marked _, P_ and N_, with the TRANSLATORS: comments above them) into a template in
# WORK_DIR, and msgmerge puts the translations of PO to them, writing OUT: a new text comes in
# untranslated, a gone one goes. PO's creation date stays, so that only a change of the texts
# changes the file. Run through `cmake --build build --target update_po`.
file(MAKE_DIRECTORY ${WORK_DIR})
file(GLOB sources ${SOURCE_DIR}/*.cpp ${SOURCE_DIR}/*.h)
list(SORT sources)
set(pot ${WORK_DIR}/karvo-cli.pot)
execute_process(COMMAND ${XGETTEXT} --language=C++ --from-code=UTF-8 --keyword=_ --keyword=N_ --keyword=P_:1,2
    --add-comments=TRANSLATORS: --no-location --no-wrap --package-name=karvo-cli --package-version=${VERSION}
    --msgid-bugs-address=maintainers@karvo.invalid --output=${pot} ${sources}
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${MSGMERGE} --quiet --no-fuzzy-matching --no-wrap --no-location --output-file=${WORK_DIR}/merged.po
    ${PO} ${pot}
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${MSGATTRIB} --no-obsolete --no-wrap --output-file=${WORK_DIR}/current.po ${WORK_DIR}/merged.po
  COMMAND_ERROR_IS_FATAL ANY)

file(STRINGS ${PO} created REGEX "^\"POT-Creation-Date: ")
file(READ ${WORK_DIR}/current.po current)
if(created)
  string(REPLACE "\\" "\\\\" created "${created}") # a replacement's backslashes are its own
  string(REGEX REPLACE "\n\"POT-Creation-Date: [^\n]*" "\n${created}" current "${current}")
endif()
file(READ ${PO} old)
if(NOT current STREQUAL old OR NOT OUT STREQUAL PO)
  file(WRITE ${OUT} "${current}")
endif()
