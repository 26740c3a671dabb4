# Places the configuration file and the links of the installed layout (see
# CMakeLists.txt here). Runs at install time, for cmake --install and for
# CPack alike, with CMAKE_INSTALL_PREFIX and DESTDIR of that install.
# Given: ZEB7_CFG_SOURCE, ZEB7_PRIVATE_DIR, ZEB7_LINKED_PROGRAMS.

string(REGEX REPLACE "(.)/+$" "\\1" prefix "${CMAKE_INSTALL_PREFIX}")
# Debian keeps the configuration of /usr programs in /etc; any other prefix
# keeps its own etc, so a trial install never touches the system's.
if(prefix STREQUAL "/usr")
  set(etc /etc)
elseif(prefix STREQUAL "/")
  set(etc /etc)
  set(prefix "")
else()
  set(etc "${prefix}/etc")
endif()
set(root "$ENV{DESTDIR}")
set(private "${prefix}/${ZEB7_PRIVATE_DIR}")
set(cfg "${etc}/zeb-7/zeb-7.cfg")

# An existing configuration is the operator's: it is never replaced, as the
# package manager never replaces an edited conffile. A staging tree (DESTDIR,
# as CPack uses) always gets the file as it is in the sources.
if(root STREQUAL "" AND EXISTS "${cfg}")
  file(READ "${cfg}" old)
  file(READ "${ZEB7_CFG_SOURCE}" new)
  if(old STREQUAL new)
    message(STATUS "Up-to-date: ${cfg}")
  else()
    message(STATUS "Kept: ${cfg} (the installed example is "
                   "${prefix}/share/doc/zeb-7/examples/zeb-7.cfg)")
  endif()
else()
  file(INSTALL "${ZEB7_CFG_SOURCE}" DESTINATION "${etc}/zeb-7"
       PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()

# Makes `link` (an absolute path in the installed tree) a symbolic link to
# `target` given as a path relative to the link's directory.
macro(zeb7_relative_link target link)
  get_filename_component(_dir "${link}" DIRECTORY)
  file(RELATIVE_PATH _rel "${_dir}" "${target}")
  file(MAKE_DIRECTORY "${root}${_dir}")
  # An earlier install may have left a plain program or an old link here.
  file(REMOVE "${root}${link}")
  file(CREATE_LINK "${_rel}" "${root}${link}" SYMBOLIC)
  message(STATUS "Installing: ${root}${link} -> ${_rel}")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${root}${link}")
endmacro()

zeb7_relative_link("${cfg}" "${private}/zeb-7.cfg")
foreach(program IN LISTS ZEB7_LINKED_PROGRAMS)
  zeb7_relative_link("${private}/${program}" "${prefix}/bin/${program}")
endforeach()
