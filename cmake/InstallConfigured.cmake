# Install-time part of the POSIX install rules (cmake/Packaging.cmake runs it through
# install(CODE)): the files that name where the program lives are configured here, when the
# prefix is known for sure, and not at configure time. `cmake --install build --prefix P`,
# `DESTDIR=... cmake --install` and the Debian package (prefix /usr) all get pages and units that
# name the program where that install puts it.
#
# Expects, set by the caller: KESTROVE_TEMPLATE_DIR (packaging/), KESTROVE_STAGE_DIR (a scratch
# directory in the build tree), KESTROVE_BINDIR, KESTROVE_MANDIR and KESTROVE_DOCDIR (as
# GNUInstallDirs gives them, relative to the prefix or absolute), PROJECT_VERSION,
# KESTROVE_MAN_DATE, KESTROVE_HOMEPAGE, KESTROVE_MAINTAINER and KESTROVE_CHANGELOG_DATE. CMAKE_INSTALL_PREFIX is the install's prefix.
#
# Installs:
#   MANDIR/man1/kestrove.1.gz        the manual page (gzip -9n, as Debian wants it)
#   PREFIX/lib/systemd/system/       kestrove@.service (naming BINDIR/kestrove) and kestrove@.timer
#   SYSCONFDIR/logrotate.d/kestrove  SYSCONFDIR being /etc for the prefix /usr, else PREFIX/etc
#   DOCDIR/changelog.gz              one entry for this version, in Debian's format

# full_path VAR DIR: DIR made absolute against the install prefix.
function(kestrove_full_path var dir)
  if(IS_ABSOLUTE "${dir}")
    set(${var} "${dir}" PARENT_SCOPE)
  else()
    set(${var} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

kestrove_full_path(KESTROVE_FULL_BINDIR "${KESTROVE_BINDIR}")
kestrove_full_path(KESTROVE_FULL_DOCDIR "${KESTROVE_DOCDIR}")
kestrove_full_path(kestrove_mandir "${KESTROVE_MANDIR}")
set(KESTROVE_FULL_UNITDIR "${CMAKE_INSTALL_PREFIX}/lib/systemd/system")
# The same rule as GNUInstallDirs' full SYSCONFDIR: /usr keeps its configuration in /etc.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(KESTROVE_FULL_SYSCONFDIR /etc)
else()
  set(KESTROVE_FULL_SYSCONFDIR "${CMAKE_INSTALL_PREFIX}/etc")
endif()

# A stripping install (cpack, `cmake --install --strip`) also drops the .comment section, the
# compiler's version line, as Debian's own packages do.
if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND /usr/bin/objcopy --remove-section=.comment
                          "$ENV{DESTDIR}${KESTROVE_FULL_BINDIR}/kestrove"
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "objcopy --remove-section=.comment kestrove failed: ${result}")
  endif()
endif()

file(REMOVE_RECURSE "${KESTROVE_STAGE_DIR}")
file(MAKE_DIRECTORY "${KESTROVE_STAGE_DIR}")

# Configures `template` into the stage directory as `name`, compresses it without a name or time
# stamp in the gzip header, and installs `name`.gz into `destination`.
function(kestrove_install_gzipped template name destination)
  configure_file("${template}" "${KESTROVE_STAGE_DIR}/${name}" @ONLY)
  execute_process(COMMAND /bin/gzip -9n "${KESTROVE_STAGE_DIR}/${name}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "gzip -9n ${name} failed: ${result}")
  endif()
  file(INSTALL DESTINATION "${destination}" TYPE FILE FILES "${KESTROVE_STAGE_DIR}/${name}.gz")
endfunction()

# The manual page.
kestrove_install_gzipped("${KESTROVE_TEMPLATE_DIR}/kestrove.1.in" kestrove.1 "${kestrove_mandir}/man1")

# The systemd units: the service names the installed program.
configure_file("${KESTROVE_TEMPLATE_DIR}/posix/kestrove@.service.in"
               "${KESTROVE_STAGE_DIR}/kestrove@.service" @ONLY)
file(INSTALL DESTINATION "${KESTROVE_FULL_UNITDIR}" TYPE FILE
     FILES "${KESTROVE_STAGE_DIR}/kestrove@.service" "${KESTROVE_TEMPLATE_DIR}/posix/kestrove@.timer")

# The logrotate snippet for Kestrove's own log files.
file(INSTALL DESTINATION "${KESTROVE_FULL_SYSCONFDIR}/logrotate.d" TYPE FILE
     FILES "${KESTROVE_TEMPLATE_DIR}/posix/logrotate/kestrove")

# The changelog: one entry for the version installed, dated with its release date.
kestrove_install_gzipped("${KESTROVE_TEMPLATE_DIR}/posix/changelog.in" changelog
                         "${KESTROVE_FULL_DOCDIR}")
