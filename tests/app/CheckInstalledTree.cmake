# Installs the window program's component into PREFIX and checks the tree a desktop reads:
# the program, its English translation, its menu entry, every icon size and the AppStream
# metadata, validated together, and an entry that opens files.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BINARY_DIR} --component karvo_window --prefix ${PREFIX}
  RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(expected
  bin/karvo
  share/karvo/translations/karvo_en.qm
  share/applications/${APP_ID}.desktop
  share/metainfo/${APP_ID}.metainfo.xml
  share/icons/hicolor/scalable/apps/${APP_ID}.svg)
foreach(size 16 24 32 48 256)
  list(APPEND expected share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png)
endforeach()
foreach(path ${expected})
  if(NOT EXISTS ${PREFIX}/${path})
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()

# "Open with" in a file manager: the entry takes files and names the types it opens.
file(READ ${PREFIX}/share/applications/${APP_ID}.desktop entry)
if(NOT entry MATCHES "\nExec=karvo %F\n" OR NOT entry MATCHES "\nMimeType=text/plain;text/tab-separated-values;\n")
  message(FATAL_ERROR "the desktop entry does not open plain and tab-separated text files:\n${entry}")
endif()

if(DESKTOP_FILE_VALIDATE)
  execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} ${PREFIX}/share/applications/${APP_ID}.desktop
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "desktop-file-validate failed on the installed entry")
  endif()
endif()
execute_process(COMMAND ${APPSTREAMCLI} validate-tree --no-net --pedantic ${PREFIX} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "appstreamcli validate-tree failed")
endif()
