# Packaging: `cpack` in a build folder makes a Debian package of everything `cmake --install`
# installs (karvo, karvo-cli, the desktop entry, the icons, the AppStream metadata, the manual
# pages, shell completion, copyright and changelog). The test packaging_lintian checks it.
# Included at the end of the top-level CMakeLists.txt.

set(CPACK_GENERATOR "DEB" CACHE STRING "CPack generators")
set(CPACK_PACKAGE_NAME "karvo")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "karvo")
set(CPACK_PACKAGE_CONTACT "karvo maintainers <maintainers@karvo.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Japanese dictionary and character-code converter")
# The control file's extended description: lines under 80 columns, as Debian's tools show them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Karvo prepares Japanese dictionary and text files. Its window holds two"
  "tools: the dictionary conversion turns a tab-separated word list into"
  "lines joined by ' /// ', sorted and merged as chosen, and the"
  "character-code conversion converts text files between UTF-16, UTF-8, JIS"
  "and Shift-JIS."
  ""
  "karvo-cli does both from the command line, for scripts and for files of"
  "hundreds of megabytes.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "text")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# The libraries the programs link (Qt 6, the C++ runtime), found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's Japanese face (any other face with Japanese glyphs also does), and Qt's own
# translations, so that its dialogs and their buttons speak Japanese with the rest of the window.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, qt6-translations-l10n")

include(CPack)
