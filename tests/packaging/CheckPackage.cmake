# Builds the Debian package of BINARY_DIR into OUT_DIR, checks that it holds the files a user and
# Debian's policy expect, and runs lintian on it: any error or warning fails.

find_program(LINTIAN lintian)
if(NOT LINTIAN)
  message("lintian is not installed (Debian package lintian), so the package is not checked: SKIPPED")
  return()
endif()

file(REMOVE_RECURSE ${OUT_DIR})
execute_process(COMMAND ${CPACK} -G DEB --config ${BINARY_DIR}/CPackConfig.cmake -B ${OUT_DIR}
  WORKING_DIRECTORY ${BINARY_DIR} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cpack failed (${result}):\n${output}")
endif()
file(GLOB packages ${OUT_DIR}/*.deb)
list(LENGTH packages count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one .deb in ${OUT_DIR}, found: ${packages}")
endif()
message("package: ${packages}")

execute_process(COMMAND dpkg-deb --contents ${packages} OUTPUT_VARIABLE contents COMMAND_ERROR_IS_FATAL ANY)
set(expected
  usr/bin/karvo-cli
  usr/share/man/man1/karvo-cli.1.gz
  usr/share/bash-completion/completions/karvo-cli
  usr/share/zsh/vendor-completions/_karvo-cli
  usr/share/fish/vendor_completions.d/karvo-cli.fish
  usr/share/doc/karvo/copyright
  usr/share/doc/karvo/changelog.gz)
if(WITH_WINDOW)
  list(APPEND expected usr/bin/karvo usr/share/man/man1/karvo.1.gz)
endif()
foreach(path ${expected})
  string(FIND "${contents}" " ./${path}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "not in the package: ${path}\n${contents}")
  endif()
endforeach()

# The changelog's newest entry must be the package's version (lintian reads only the file).
execute_process(COMMAND dpkg-deb --field ${packages} Package Version OUTPUT_VARIABLE fields COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCH "Package: ([^\n]+)\nVersion: ([^\n]+)" ignored "${fields}")
set(name ${CMAKE_MATCH_1})
set(version ${CMAKE_MATCH_2})
string(REPLACE "." "\\." version_pattern "${version}")
file(STRINGS ${SOURCE_DIR}/packaging/changelog first LIMIT_COUNT 1)
if(NOT first MATCHES "^${name} \\(${version_pattern}\\) ")
  message(FATAL_ERROR "packaging/changelog begins with \"${first}\", not with the package's "
    "version ${name} ${version}: add an entry for it")
endif()

execute_process(COMMAND ${LINTIAN} --fail-on error,warning --display-info --tag-display-limit 0 ${packages}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "lintian found errors or warnings (${result})")
endif()
