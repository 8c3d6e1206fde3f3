# Packaging: `cpack` in a build folder makes a Debian package of everything `cmake --install`
# installs (karvo, karvo-cli, the desktop entry, the icons, the AppStream metadata).
# Included at the end of the top-level CMakeLists.txt.

set(CPACK_GENERATOR "DEB" CACHE STRING "CPack generators")
set(CPACK_PACKAGE_NAME "karvo")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "karvo")
set(CPACK_PACKAGE_CONTACT "karvo maintainers <maintainers@karvo.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Japanese dictionary and character-code converter")
set(CPACK_PACKAGE_DESCRIPTION "Karvo prepares Japanese dictionary and text files. Its window holds two tools: \
the dictionary conversion turns a tab-separated word list into lines joined by ' /// ', sorted and \
merged as chosen, and the character-code conversion converts text files between UTF-16, JIS and \
Shift-JIS. karvo-cli does both from the command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "text")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# The libraries the programs link (Qt 6, the C++ runtime), found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's Japanese face; any other face with Japanese glyphs also does.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-translations-l10n")

include(CPack)
