# Packaging: `cpack` in a build folder makes two Debian packages, one per install component
# (packaging/Install.cmake): karvo-cli (the command line with its manual page and shell
# completion; it needs no Qt) and karvo (the window, its desktop entry, icons, AppStream metadata
# and manual page). The test packaging_lintian checks both. Included at the end of the top-level
# CMakeLists.txt.

set(CPACK_GENERATOR "DEB" CACHE STRING "CPack generators")
set(CPACK_PACKAGE_NAME "karvo")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "karvo")
set(CPACK_PACKAGE_CONTACT "karvo maintainers <maintainers@karvo.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL karvo_cli)
if(TARGET karvo)
  list(APPEND CPACK_COMPONENTS_ALL karvo_window)
endif()
# Each package's own summary is the first line of its description: an empty common summary keeps
# CPack from putting one shared summary above both.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "text")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# Both come from one source, whose changelog each package carries.
set(CPACK_DEBIAN_PACKAGE_SOURCE "karvo")
# The libraries each program links (the C++ runtime; Qt 6 for the window), found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# The control files' descriptions: a summary, then lines under 80 columns, as Debian's tools show
# them.
set(karvo_tools_text
  "The dictionary conversion turns a tab-separated word list into lines"
  "joined by ' /// ', sorted and merged as chosen. The character-code"
  "conversion converts text files between UTF-16, UTF-8, JIS and Shift-JIS.")

set(CPACK_DEBIAN_KARVO_CLI_PACKAGE_NAME "karvo-cli")
string(JOIN "\n" CPACK_DEBIAN_KARVO_CLI_DESCRIPTION
  "Japanese dictionary and character-code converter (command line)"
  "karvo-cli prepares Japanese dictionary and text files from the command"
  "line, for scripts and for files of hundreds of megabytes."
  ${karvo_tools_text}
  ""
  "The package karvo holds the same tools in a window.")

set(CPACK_DEBIAN_KARVO_WINDOW_PACKAGE_NAME "karvo")
string(JOIN "\n" CPACK_DEBIAN_KARVO_WINDOW_DESCRIPTION
  "Japanese dictionary and character-code converter"
  "Karvo prepares Japanese dictionary and text files in one small window"
  "with two tools."
  ${karvo_tools_text}
  ""
  "The package karvo-cli holds the same tools for the command line.")
# The window needs only what it links: it holds the conversions itself and never runs karvo-cli,
# which is offered beside it for scripts. It recommends its Japanese face (any other face with
# Japanese glyphs also does) and Qt's own translations, so that its dialogs and their buttons
# speak Japanese with the rest of the window.
set(CPACK_DEBIAN_KARVO_WINDOW_PACKAGE_RECOMMENDS "fonts-noto-cjk, qt6-translations-l10n")
set(CPACK_DEBIAN_KARVO_WINDOW_PACKAGE_SUGGESTS "karvo-cli")

include(CPack)
