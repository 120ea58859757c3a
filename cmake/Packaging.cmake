# Install rules and packages.
#
# POSIX: `cmake --install` puts into its prefix (CMAKE_INSTALL_PREFIX, or --prefix)
#   bin/kestrove
#   share/man/man1/kestrove.1.gz          (packaging/kestrove.1.in)
#   share/doc/kestrove/README (the administrator's manual, packaging/posix/README),
#                       kestrove.conf (commented sample), copyright (with the licence), changelog.gz
#   lib/systemd/system/kestrove@.service, kestrove@.timer
#   etc/logrotate.d/kestrove              (/etc/logrotate.d/kestrove for the prefix /usr)
# The manual page and the service name the program's installed path: they are configured at
# install time (cmake/InstallConfigured.cmake), for the prefix that install uses.
# `cpack` makes the Debian package kestrove_<version>_<arch>.deb of the same files, installed
# under /usr, with /etc/logrotate.d/kestrove as a conffile.
#
# Windows: `cpack` makes kestrove-<version>-win64.zip holding, without a top folder,
#   Kestrove.exe          (static runtime: imports system DLLs only)
#   Kestrove.sample.conf  (commented sample, fake mode, CR LF)
#   Kestrove-task.xml     (Task Scheduler template: UTF-16 with byte-order mark, CR LF)
#   README.txt            (the manual for Windows administrators, CR LF)
#   LICENSE.txt           (the licence, LICENSE, CR LF)
# The build target `msi` makes Kestrove-<version>-win64.msi of the same files: a per-machine
# Windows Installer package into "Program Files\Kestrove" (packaging/windows/Kestrove.wxs, built
# by wixl from msitools).
#
# The version everywhere is PROJECT_VERSION, and the man page's date is the release date.
#
# No configuration file is ever installed or shipped next to the program: the program reads
# `<its path>.conf` from there at every start, and an upgrade must not replace the
# administrator's own.

include(GNUInstallDirs)

set(KESTROVE_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(KESTROVE_PACKAGING_OUT ${PROJECT_BINARY_DIR}/packaging)
set(KESTROVE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)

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

set(KESTROVE_MAINTAINER "the Kestrove developers <developers@kestrove.example.org>" CACHE STRING
    "Maintainer of the Debian package: name and address")

set(CPACK_PACKAGE_NAME kestrove)
set(CPACK_PACKAGE_VENDOR "the Kestrove developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "${KESTROVE_MAINTAINER}")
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
  kestrove_copy_crlf(${KESTROVE_LICENSE} ${KESTROVE_PACKAGING_OUT}/LICENSE.txt)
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
                ${KESTROVE_PACKAGING_OUT}/Kestrove-task.xml ${KESTROVE_PACKAGING_OUT}/LICENSE.txt
          DESTINATION .)

  # The Windows Installer package: the zip's files, staged by a stripping install (as cpack
  # strips the zip's program), put together by wixl. The package's version is the project's.
  set(msi_file ${PROJECT_BINARY_DIR}/Kestrove-${PROJECT_VERSION}-win64.msi)
  set(msi_stage ${KESTROVE_PACKAGING_OUT}/msi-stage)
  set(msi_source ${KESTROVE_PACKAGING_DIR}/windows/Kestrove.wxs)
  add_custom_command(
    OUTPUT ${msi_file}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${msi_stage}
    COMMAND ${CMAKE_COMMAND} --install ${PROJECT_BINARY_DIR} --prefix ${msi_stage} --strip
    # wixl takes the files' sources relative to the current directory.
    COMMAND ${CMAKE_COMMAND} -E chdir ${msi_stage}
            /usr/bin/wixl -a x64 -D Version=${PROJECT_VERSION} -D HomePage=${KESTROVE_HOMEPAGE}
            -o ${msi_file} ${msi_source}
    DEPENDS kestrove ${msi_source} ${KESTROVE_PACKAGING_OUT}/Kestrove.sample.conf
            ${KESTROVE_PACKAGING_OUT}/README.txt ${KESTROVE_PACKAGING_OUT}/Kestrove-task.xml
            ${KESTROVE_PACKAGING_OUT}/LICENSE.txt
    COMMENT "Building the Windows Installer package Kestrove-${PROJECT_VERSION}-win64.msi"
    VERBATIM)
  add_custom_target(msi DEPENDS ${msi_file})

  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME kestrove-${PROJECT_VERSION}-win64)
  # Windows' "Extract all" already makes a folder named after the zip.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(KESTROVE_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/kestrove)

  # The man page's date: the release date.
  set(KESTROVE_MAN_DATE ${KESTROVE_RELEASE_YEAR})
  foreach(part IN ITEMS ${KESTROVE_RELEASE_MONTH} ${KESTROVE_RELEASE_DAY})
    if(part LESS 10)
      string(APPEND KESTROVE_MAN_DATE "-0${part}")
    else()
      string(APPEND KESTROVE_MAN_DATE "-${part}")
    endif()
  endforeach()
  # The changelog's date line wants the RFC 5322 form, weekday included.
  execute_process(COMMAND /bin/date -u -R -d "${KESTROVE_MAN_DATE}"
                  OUTPUT_VARIABLE KESTROVE_CHANGELOG_DATE OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "date could not render the release date ${KESTROVE_MAN_DATE}")
  endif()

  install(TARGETS kestrove RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The copyright file in Debian's machine-readable format: the holder as the program's version
  # output names it, and the licence's text from LICENSE as the format wants it (each line
  # indented by one blank, an empty line as " .").
  string(REGEX REPLACE "^Copyright \\([Cc]\\) " "" KESTROVE_COPYRIGHT_HOLDER
                       "${KESTROVE_COPYRIGHT}")
  file(READ ${KESTROVE_LICENSE} licence)
  string(REGEX REPLACE "^.*\n(Permission is hereby granted)" "\\1" licence "${licence}")
  string(STRIP "${licence}" licence)
  string(REPLACE "\n\n" "\n.\n" licence "${licence}")
  string(REPLACE "\n" "\n " KESTROVE_LICENSE_TEXT " ${licence}")
  configure_file(${KESTROVE_PACKAGING_DIR}/posix/copyright.in ${KESTROVE_PACKAGING_OUT}/copyright
                 @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KESTROVE_LICENSE})
  # The manual in the package is the administrator's (packaging/posix/README); the developer's
  # README.md speaks of building and of files that no package holds.
  install(FILES ${KESTROVE_PACKAGING_DIR}/posix/kestrove.conf ${KESTROVE_PACKAGING_DIR}/posix/README
                ${KESTROVE_PACKAGING_OUT}/copyright
          DESTINATION ${KESTROVE_DOC_DIR})
  # Lintian's overrides: each tag with the reason it does not apply.
  install(FILES ${KESTROVE_PACKAGING_DIR}/posix/lintian/kestrove
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides)
  # The files that name installed paths, configured for the prefix of the install at hand.
  install(CODE "
    set(KESTROVE_TEMPLATE_DIR \"${KESTROVE_PACKAGING_DIR}\")
    set(KESTROVE_STAGE_DIR \"${KESTROVE_PACKAGING_OUT}/install\")
    set(KESTROVE_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
    set(KESTROVE_MANDIR \"${CMAKE_INSTALL_MANDIR}\")
    set(KESTROVE_DOCDIR \"${KESTROVE_DOC_DIR}\")
    set(PROJECT_VERSION \"${PROJECT_VERSION}\")
    set(KESTROVE_MAN_DATE \"${KESTROVE_MAN_DATE}\")
    set(KESTROVE_HOMEPAGE \"${KESTROVE_HOMEPAGE}\")
    set(KESTROVE_MAINTAINER \"${KESTROVE_MAINTAINER}\")
    set(KESTROVE_CHANGELOG_DATE \"${KESTROVE_CHANGELOG_DATE}\")
    include(\"${PROJECT_SOURCE_DIR}/cmake/InstallConfigured.cmake\")
  ")

  # The Debian package: the same install with the prefix /usr, put together under DESTDIR so
  # that the install-time files see /usr and /etc as their real places.
  set(CPACK_GENERATOR DEB)
  set(CPACK_SET_DESTDIR ON)
  set(CPACK_INSTALL_PREFIX /usr)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KESTROVE_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION admin)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${KESTROVE_HOMEPAGE})
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "\
Kestrove deletes, from one directory, the files that match given name
patterns and are older than a minimum age, always keeping a number of the
youngest. It runs unattended from cron or systemd: its output, log file
and exit codes are its interface.
.
The package holds the program, its manual page, a commented sample
configuration file, systemd units for one cleanup per configuration file
(kestrove@NAME.timer) and a logrotate snippet for Kestrove's own logs.")
  # The logrotate snippet is the administrator's to change: a conffile.
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${KESTROVE_PACKAGING_DIR}/posix/conffiles)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()

include(CPack)
