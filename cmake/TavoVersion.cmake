# The version record of a program: the text a version resource held on the old
# platform, embedded at build time in its own ELF section (.tavo_version) and
# read back from the file by TIFileInfo. Entries are named as the resource's
# string table had them: "StringFileInfo\<translation key>\<name>".
#   tavo_version_record(<target> DESCRIPTION <text> ORIGINAL <file name>
#                       [COMMENTS <text>] [VERSION <a.b.c.d>]
#                       [LANGUAGE <hex4>] [CODEPAGE <hex4>])
# A missing COMMENTS leaves the entry out (it then reads as empty).
set(TAVO_COMPANY "QTV Velkora")
set(TAVO_PRODUCT "TAVO")
function(tavo_version_record target)
  cmake_parse_arguments(V "" "DESCRIPTION;ORIGINAL;COMMENTS;VERSION;LANGUAGE;CODEPAGE" "" ${ARGN})
  if(NOT V_VERSION)
    set(V_VERSION "${PROJECT_VERSION}")
  endif()
  if(NOT V_LANGUAGE)
    set(V_LANGUAGE "0000")   # neutral
  endif()
  if(NOT V_CODEPAGE)
    set(V_CODEPAGE "04B0")   # Unicode (1200)
  endif()
  set(TAVO_VR_LANGUAGE "${V_LANGUAGE}")
  set(TAVO_VR_CODEPAGE "${V_CODEPAGE}")
  string(TOUPPER "${V_LANGUAGE}${V_CODEPAGE}" TAVO_VR_KEY)
  set(TAVO_VR_COMPANY "${TAVO_COMPANY}")
  set(TAVO_VR_DESCRIPTION "${V_DESCRIPTION}")
  set(TAVO_VR_FILEVERSION "${V_VERSION}")
  set(TAVO_VR_INTERNAL "${target}")
  set(TAVO_VR_COPYRIGHT "Copyright (C) ${TAVO_COMPANY}")
  set(TAVO_VR_ORIGINAL "${V_ORIGINAL}")
  set(TAVO_VR_PRODUCT "${TAVO_PRODUCT}")
  set(TAVO_VR_PRODUCTVERSION "${V_VERSION}")
  if(DEFINED V_COMMENTS)
    set(TAVO_VR_COMMENTS_LINE "StringFileInfo\\\\${TAVO_VR_KEY}\\\\Comments=${V_COMMENTS}\\n")
  else()
    set(TAVO_VR_COMMENTS_LINE "")
  endif()
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_version_record.c")
  configure_file("${PROJECT_SOURCE_DIR}/cmake/version_record.c.in" "${out}" @ONLY)
  target_sources(${target} PRIVATE "${out}")
endfunction()
