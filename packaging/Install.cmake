# What an installed system needs beside the programs: the manual pages, shell completion, and the
# copyright and changelog that Debian's policy asks of every package. `cmake --install` and the
# packages (packaging/CPack.cmake) put them down alike. Included from the top-level CMakeLists.txt,
# after the programs' own folders.
#
# Two components, one package each: karvo_cli (the command line, which needs no Qt) and
# karvo_window (the window). Every install() names one of them.

find_program(KARVO_GZIP gzip REQUIRED)

set(KARVO_BASH_COMPLETION_DIR ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
  CACHE STRING "Where bash-completion looks for a command's completion (on demand)")
set(KARVO_ZSH_COMPLETION_DIR ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions
  CACHE STRING "A folder in zsh's $fpath for packaged completion functions")
set(KARVO_FISH_COMPLETION_DIR ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d
  CACHE STRING "Where fish looks for packaged completions")

# gzip -9n: Debian's compression for manual pages and changelogs, and no name or time stamp in
# the header, so every build of the same text gives the same bytes.
set(karvo_compressed)
function(karvo_gzip source name)
  set(copy ${CMAKE_BINARY_DIR}/packaging/${name})
  add_custom_command(OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
    COMMAND ${KARVO_GZIP} -9nf ${copy}
    DEPENDS ${source}
    COMMENT "Compressing ${name}"
    VERBATIM)
  set(karvo_compressed ${karvo_compressed} ${copy}.gz PARENT_SCOPE)
endfunction()

karvo_gzip(${CMAKE_SOURCE_DIR}/docs/man/karvo-cli.1 karvo-cli.1)
karvo_gzip(${CMAKE_SOURCE_DIR}/packaging/changelog changelog)
if(TARGET karvo)
  karvo_gzip(${CMAKE_SOURCE_DIR}/docs/man/karvo.1 karvo.1)
endif()
add_custom_target(karvo_compressed_docs ALL DEPENDS ${karvo_compressed})

install(FILES ${CMAKE_BINARY_DIR}/packaging/karvo-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
  COMPONENT karvo_cli)
if(TARGET karvo)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/karvo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
    COMPONENT karvo_window)
endif()

install(FILES ${CMAKE_SOURCE_DIR}/completion/karvo-cli.bash DESTINATION ${KARVO_BASH_COMPLETION_DIR}
  RENAME karvo-cli COMPONENT karvo_cli)
install(FILES ${CMAKE_SOURCE_DIR}/completion/_karvo-cli DESTINATION ${KARVO_ZSH_COMPLETION_DIR}
  COMPONENT karvo_cli)
install(FILES ${CMAKE_SOURCE_DIR}/completion/karvo-cli.fish DESTINATION ${KARVO_FISH_COMPLETION_DIR}
  COMPONENT karvo_cli)

# Each package carries both under /usr/share/doc/<package>/, where Debian expects them.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/karvo-cli COMPONENT karvo_cli)
if(TARGET karvo)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/karvo COMPONENT karvo_window)
endif()
