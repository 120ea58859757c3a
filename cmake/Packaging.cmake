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
# by wixl from msitools). Its README.txt, sample and task template name the folders of that
# install, the zip's those of an unpacked zip (kestrove_windows_texts).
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

# Copies a text file with CR LF line ends whatever its line ends were; with CONFIGURE, its @NAME@
# placeholders are replaced by the variables of the caller first. Runs at configure time; an edit
# of the source file makes the build configure again.
function(kestrove_copy_crlf source destination)
  file(READ ${source} text)
  if(ARGV2 STREQUAL "CONFIGURE")
    string(CONFIGURE "${text}" text @ONLY)
  endif()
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

# Writes into `out_dir` the Windows texts that name folders: README.txt, Kestrove.sample.conf
# (both CR LF) and Kestrove-task.xml (UTF-16 with a byte-order mark, CR LF), for a package whose
# program lies in `program_dir` and whose administrator keeps configuration files, task files
# and logs in `data_dir`. Their sources name these through placeholders: @PROGRAM_DIR@ and
# @DATA_DIR@ as they are, and @PROGRAM@, @SAMPLE@ and @TASK_TEMPLATE@ (the program and its two
# templates) as a command names them, in double quotes when the folder holds a blank. The data
# folder stands unquoted in option values, so it may hold no blank.
function(kestrove_windows_texts out_dir program_dir data_dir)
  if(data_dir MATCHES "[ \t\"]")
    message(FATAL_ERROR "the Windows data folder may hold no blank or quote: ${data_dir}")
  endif()
  set(PROGRAM_DIR "${program_dir}")
  set(DATA_DIR "${data_dir}")
  set(quote "")
  if(program_dir MATCHES "[ \t]")
    set(quote "\"")
  endif()
  set(PROGRAM "${quote}${program_dir}\\Kestrove.exe${quote}")
  set(SAMPLE "${quote}${program_dir}\\Kestrove.sample.conf${quote}")
  set(TASK_TEMPLATE "${quote}${program_dir}\\Kestrove-task.xml${quote}")

  set(windows_dir ${KESTROVE_PACKAGING_DIR}/windows)
  kestrove_copy_crlf(${windows_dir}/README.txt ${out_dir}/README.txt CONFIGURE)
  kestrove_copy_crlf(${windows_dir}/Kestrove.sample.conf ${out_dir}/Kestrove.sample.conf CONFIGURE)
  # Task Scheduler's own files are UTF-16 with a byte-order mark, and `schtasks /create /xml`
  # refuses UTF-8 ones: the template is kept as UTF-8 and converted here, the mark U+FEFF first.
  file(READ ${windows_dir}/Kestrove-task.xml task_xml)
  string(CONFIGURE "${task_xml}" task_xml @ONLY)
  string(REPLACE "\r\n" "\n" task_xml "${task_xml}")
  string(REPLACE "\n" "\r\n" task_xml "${task_xml}")
  string(ASCII 239 187 191 utf8_bom)
  file(WRITE ${out_dir}/Kestrove-task.utf8.xml "${utf8_bom}${task_xml}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${windows_dir}/Kestrove-task.xml)
  execute_process(COMMAND /usr/bin/iconv -f UTF-8 -t UTF-16LE
                  INPUT_FILE ${out_dir}/Kestrove-task.utf8.xml
                  OUTPUT_FILE ${out_dir}/Kestrove-task.xml
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "iconv could not convert Kestrove-task.xml to UTF-16LE")
  endif()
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

  # The zip is unpacked into a folder of the administrator's, C:\Tools in its texts, which then
  # holds the program and the administrator's files alike. The MSI installs the program into
  # C:\Program Files\Kestrove, where only administrators may write and every upgrade replaces
  # the package's files, and its texts keep the administrator's files in C:\ProgramData\Kestrove.
  set(zip_texts ${KESTROVE_PACKAGING_OUT}/zip)
  set(msi_texts ${KESTROVE_PACKAGING_OUT}/msi)
  kestrove_windows_texts(${zip_texts} "C:\\Tools" "C:\\Tools")
  kestrove_windows_texts(${msi_texts} "C:\\Program Files\\Kestrove" "C:\\ProgramData\\Kestrove")
  kestrove_copy_crlf(${KESTROVE_LICENSE} ${KESTROVE_PACKAGING_OUT}/LICENSE.txt)
  install(FILES ${zip_texts}/Kestrove.sample.conf ${zip_texts}/README.txt
                ${zip_texts}/Kestrove-task.xml ${KESTROVE_PACKAGING_OUT}/LICENSE.txt
          DESTINATION .)

  # The Windows Installer package: the zip's files, staged by a stripping install (as cpack
  # strips the zip's program) with the MSI's own texts in place of the zip's, put together by
  # wixl. The package's version is the project's.
  set(msi_file ${PROJECT_BINARY_DIR}/Kestrove-${PROJECT_VERSION}-win64.msi)
  set(msi_stage ${KESTROVE_PACKAGING_OUT}/msi-stage)
  set(msi_source ${KESTROVE_PACKAGING_DIR}/windows/Kestrove.wxs)
  set(msi_text_files ${msi_texts}/README.txt ${msi_texts}/Kestrove.sample.conf
                     ${msi_texts}/Kestrove-task.xml)
  add_custom_command(
    OUTPUT ${msi_file}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${msi_stage}
    COMMAND ${CMAKE_COMMAND} --install ${PROJECT_BINARY_DIR} --prefix ${msi_stage} --strip
    COMMAND ${CMAKE_COMMAND} -E copy ${msi_text_files} ${msi_stage}
    # wixl takes the files' sources relative to the current directory.
    COMMAND ${CMAKE_COMMAND} -E chdir ${msi_stage}
            /usr/bin/wixl -a x64 -D Version=${PROJECT_VERSION} -D HomePage=${KESTROVE_HOMEPAGE}
            -o ${msi_file} ${msi_source}
    DEPENDS kestrove ${msi_source} ${zip_texts}/Kestrove.sample.conf ${zip_texts}/README.txt
            ${zip_texts}/Kestrove-task.xml ${KESTROVE_PACKAGING_OUT}/LICENSE.txt ${msi_text_files}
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
  set(KESTROVE_MAN_DATE ${KESTROVE_RELEASE_DATE})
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
