# Install rules and packages.
#
# POSIX: `cmake --install` puts into CMAKE_INSTALL_PREFIX
#   bin/kestrove
#   share/man/man1/kestrove.1           (configured from packaging/kestrove.1.in)
#   share/doc/kestrove/kestrove.conf    (commented sample, fake mode)
#   share/doc/kestrove/README.md
# and `cpack` makes kestrove-<version>-<system>-<processor>.tar.gz of the same tree.
#
# Windows: `cpack` makes kestrove-<version>-win64.zip holding, without a top folder,
#   Kestrove.exe   (static runtime: imports system DLLs only)
#   Kestrove.sample.conf  (commented sample, fake mode, CR LF)
#   Kestrove-task.xml     (Task Scheduler template: UTF-16 with byte-order mark, CR LF)
#   README.txt            (the manual for Windows administrators, CR LF)
#
# The version everywhere is PROJECT_VERSION, and the man page's date is the release date.
#
# No configuration file is ever installed or shipped next to the program: the program reads
# `<its path>.conf` from there at every start, and an upgrade must not replace the
# administrator's own.

include(GNUInstallDirs)

set(KESTROVE_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(KESTROVE_PACKAGING_OUT ${PROJECT_BINARY_DIR}/packaging)

# Copies a text file with CR LF line ends whatever its line ends were. Runs at configure time;
# an edit of the source file makes the build configure again.
function(kestrove_copy_crlf source destination)
  file(READ ${source} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  set(old "")
  if(EXISTS ${destination})
    file(READ ${destination} old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE ${destination} "${text}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
endfunction()

set(CPACK_PACKAGE_NAME kestrove)
set(CPACK_PACKAGE_VENDOR "the Kestrove developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_HOMEPAGE_URL ${KESTROVE_HOMEPAGE})
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")

if(WIN32)
  install(TARGETS kestrove RUNTIME DESTINATION .)

  kestrove_copy_crlf(${KESTROVE_PACKAGING_DIR}/windows/Kestrove.sample.conf
                     ${KESTROVE_PACKAGING_OUT}/Kestrove.sample.conf)
  kestrove_copy_crlf(${KESTROVE_PACKAGING_DIR}/windows/README.txt
                     ${KESTROVE_PACKAGING_OUT}/README.txt)
  # Task Scheduler's own files are UTF-16 with a byte-order mark, and `schtasks /create /xml`
  # refuses UTF-8 ones: the template is kept as UTF-8 and converted here, the mark U+FEFF first.
  file(READ ${KESTROVE_PACKAGING_DIR}/windows/Kestrove-task.xml task_xml)
  string(REPLACE "\r\n" "\n" task_xml "${task_xml}")
  string(REPLACE "\n" "\r\n" task_xml "${task_xml}")
  string(ASCII 239 187 191 utf8_bom)
  file(WRITE ${KESTROVE_PACKAGING_OUT}/Kestrove-task.utf8.xml "${utf8_bom}${task_xml}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${KESTROVE_PACKAGING_DIR}/windows/Kestrove-task.xml)
  execute_process(COMMAND /usr/bin/iconv -f UTF-8 -t UTF-16LE
                  INPUT_FILE ${KESTROVE_PACKAGING_OUT}/Kestrove-task.utf8.xml
                  OUTPUT_FILE ${KESTROVE_PACKAGING_OUT}/Kestrove-task.xml
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "iconv could not convert Kestrove-task.xml to UTF-16LE")
  endif()
  install(FILES ${KESTROVE_PACKAGING_OUT}/Kestrove.sample.conf ${KESTROVE_PACKAGING_OUT}/README.txt
                ${KESTROVE_PACKAGING_OUT}/Kestrove-task.xml
          DESTINATION .)

  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME kestrove-${PROJECT_VERSION}-win64)
  # Windows' "Extract all" already makes a folder named after the zip.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(KESTROVE_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/kestrove)

  # The man page: version and date from the project, paths from the install prefix.
  set(KESTROVE_MAN_DATE ${KESTROVE_RELEASE_YEAR})
  foreach(part IN ITEMS ${KESTROVE_RELEASE_MONTH} ${KESTROVE_RELEASE_DAY})
    if(part LESS 10)
      string(APPEND KESTROVE_MAN_DATE "-0${part}")
    else()
      string(APPEND KESTROVE_MAN_DATE "-${part}")
    endif()
  endforeach()
  set(KESTROVE_MAN_BINDIR ${CMAKE_INSTALL_FULL_BINDIR})
  set(KESTROVE_MAN_DOCDIR ${CMAKE_INSTALL_PREFIX}/${KESTROVE_DOC_DIR})
  configure_file(${KESTROVE_PACKAGING_DIR}/kestrove.1.in ${KESTROVE_PACKAGING_OUT}/kestrove.1 @ONLY)

  install(TARGETS kestrove RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${KESTROVE_PACKAGING_OUT}/kestrove.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${KESTROVE_PACKAGING_DIR}/posix/kestrove.conf ${PROJECT_SOURCE_DIR}/README.md
          DESTINATION ${KESTROVE_DOC_DIR})

  set(CPACK_GENERATOR TGZ)
  string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" KESTROVE_PACKAGE_SYSTEM)
  set(CPACK_PACKAGE_FILE_NAME kestrove-${PROJECT_VERSION}-${KESTROVE_PACKAGE_SYSTEM})
endif()

include(CPack)
