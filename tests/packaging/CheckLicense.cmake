# One licence everywhere it is stated: LICENSE, the Debian copyright file and the AppStream
# metadata (SPDX_ID is the identifier the latter two use).
file(STRINGS ${SOURCE_DIR}/LICENSE first LIMIT_COUNT 1)
if(NOT first STREQUAL "${SPDX_ID} License")
  message(FATAL_ERROR "LICENSE begins with \"${first}\", not \"${SPDX_ID} License\"")
endif()
file(READ ${SOURCE_DIR}/packaging/copyright copyright)
if(NOT copyright MATCHES "\nFiles: \\*\nCopyright: [^\n]+\nLicense: ${SPDX_ID}\n")
  message(FATAL_ERROR "packaging/copyright does not give all files the licence ${SPDX_ID}")
endif()
file(READ ${METAINFO} metainfo)
if(NOT metainfo MATCHES "<project_license>${SPDX_ID}</project_license>")
  message(FATAL_ERROR "${METAINFO} has no <project_license>${SPDX_ID}</project_license>")
endif()
