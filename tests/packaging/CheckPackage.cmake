# Builds the Debian packages of BINARY_DIR into OUT_DIR (karvo-cli, and karvo when WITH_WINDOW),
# checks that each holds the files a user and Debian's policy expect, that no file is in both (dpkg
# would refuse the second), that the command line's package pulls in no Qt, and runs lintian on
# them: any error or warning fails.

find_program(LINTIAN lintian)
if(NOT LINTIAN)
  message("lintian is not installed (Debian package lintian), so the packages are not checked: SKIPPED")
  return()
endif()

file(REMOVE_RECURSE ${OUT_DIR})
execute_process(COMMAND ${CPACK} -G DEB --config ${BINARY_DIR}/CPackConfig.cmake -B ${OUT_DIR}
  WORKING_DIRECTORY ${BINARY_DIR} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cpack failed (${result}):\n${output}")
endif()

set(names karvo-cli)
set(karvo-cli_files
  usr/bin/karvo-cli
  usr/share/man/man1/karvo-cli.1.gz
  usr/share/locale/ja/LC_MESSAGES/karvo-cli.mo
  usr/share/bash-completion/completions/karvo-cli
  usr/share/zsh/vendor-completions/_karvo-cli
  usr/share/fish/vendor_completions.d/karvo-cli.fish
  usr/share/doc/karvo-cli/copyright
  usr/share/doc/karvo-cli/changelog.gz)
if(WITH_WINDOW)
  list(APPEND names karvo)
  set(karvo_files
    usr/bin/karvo
    usr/share/karvo/translations/karvo_en.qm
    usr/share/man/man1/karvo.1.gz
    usr/share/doc/karvo/copyright
    usr/share/doc/karvo/changelog.gz)
endif()

file(GLOB packages ${OUT_DIR}/*.deb)
list(LENGTH packages count)
list(LENGTH names expected_count)
if(NOT count EQUAL expected_count)
  message(FATAL_ERROR "expected ${expected_count} packages (${names}) in ${OUT_DIR}, found: ${packages}")
endif()

file(STRINGS ${SOURCE_DIR}/packaging/changelog changelog_first LIMIT_COUNT 1)
set(all_files)
foreach(name ${names})
  file(GLOB package ${OUT_DIR}/${name}_*.deb)
  if(NOT package)
    message(FATAL_ERROR "no package ${name} in ${OUT_DIR}: ${packages}")
  endif()
  message("package: ${package}")

  execute_process(COMMAND dpkg-deb --contents ${package} OUTPUT_VARIABLE contents COMMAND_ERROR_IS_FATAL ANY)
  foreach(path ${${name}_files})
    string(FIND "${contents}" " ./${path}\n" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "not in ${name}: ${path}\n${contents}")
    endif()
  endforeach()
  # Files only (folders may be shared): a path already seen belongs to the other package too.
  string(REGEX MATCHALL " \\./[^\n]*[^/\n]\n" files "${contents}")
  foreach(file ${files})
    string(STRIP "${file}" file)
    list(FIND all_files "${file}" seen)
    if(NOT seen EQUAL -1)
      message(FATAL_ERROR "${file} is in more than one package")
    endif()
    list(APPEND all_files ${file})
  endforeach()

  # The changelog's newest entry must be the source's name and the package's version (lintian
  # reads only the file).
  execute_process(COMMAND dpkg-deb --field ${package} Source Version
    OUTPUT_VARIABLE fields COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCH "Source: ([^\n]+)\nVersion: ([^\n]+)" ignored "${fields}")
  set(source ${CMAKE_MATCH_1})
  string(REPLACE "." "\\." version_pattern "${CMAKE_MATCH_2}")
  if(NOT changelog_first MATCHES "^${source} \\(${version_pattern}\\) ")
    message(FATAL_ERROR "packaging/changelog begins with \"${changelog_first}\", not with the package's "
      "source and version ${source} ${CMAKE_MATCH_2}: add an entry for it")
  endif()
endforeach()

# What apt brings along with the command line, recommendations included, names no Qt package.
file(GLOB cli_package ${OUT_DIR}/karvo-cli_*.deb)
execute_process(COMMAND dpkg-deb --field ${cli_package} Pre-Depends Depends Recommends
  OUTPUT_VARIABLE relations COMMAND_ERROR_IS_FATAL ANY)
string(TOLOWER "${relations}" relations)
if(relations MATCHES "qt")
  message(FATAL_ERROR "karvo-cli brings Qt along:\n${relations}")
endif()
if(NOT relations MATCHES "libc6")
  message(FATAL_ERROR "karvo-cli's dependencies were not found (dpkg-shlibdeps):\n${relations}")
endif()
if(WITH_WINDOW)
  file(GLOB window_package ${OUT_DIR}/karvo_*.deb)
  execute_process(COMMAND dpkg-deb --field ${window_package} Depends
    OUTPUT_VARIABLE relations COMMAND_ERROR_IS_FATAL ANY)
  if(NOT relations MATCHES "libqt6widgets6")
    message(FATAL_ERROR "karvo does not depend on Qt 6 Widgets:\n${relations}")
  endif()
endif()

execute_process(COMMAND ${LINTIAN} --fail-on error,warning --display-info --tag-display-limit 0 ${packages}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "lintian found errors or warnings (${result})")
endif()
