# Installing and packaging for Linux: the SDK, the tools' man pages, bash completion and file(1)
# magic, the documents Debian asks of every package, and the Debian packages themselves (CPack
# DEB, one package per install component):
#   tools  -> mox-tools       the tools, their manuals, completion, MIME type, thumbnailer
#   sdk    -> libmoxsdk-dev   headers, static libraries, CMake package, pkg-config file
#   python -> python3-moxsdk  the Python module (only when MOX_BUILD_PYTHON is on)
# The version of everything is PROJECT_VERSION. The packaging build is the "package" preset
# (install prefix /usr, position-independent library, the module on); scripts/test-packages
# builds and checks the packages.
if(WIN32)
  return()
endif()
include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/MoxSdkInstall.cmake)

set(MOX_PACKAGE_CONTACT "Corvanta <support@corvanta.com>" CACHE STRING
    "Maintainer of the Debian packages, as Debian writes it: Name <address>")

# Manual pages: the version line comes from PROJECT_VERSION; installed gzip-compressed, as
# Debian keeps them.
set(MOX_MAN_PAGES)
foreach(tool moxinfo moxdump moxconvert moxthumb)
  if(NOT TARGET ${tool})
    continue()
  endif()
  set(page ${CMAKE_BINARY_DIR}/man/${tool}.1)
  configure_file(${PROJECT_SOURCE_DIR}/docs/man/${tool}.1.in ${page} @ONLY)
  add_custom_command(OUTPUT ${page}.gz
                     COMMAND gzip -9 -n -k -f ${page}
                     DEPENDS ${page}
                     VERBATIM)
  list(APPEND MOX_MAN_PAGES ${page}.gz)
  # One completion script answers for every tool; bash-completion loads it by the command's name.
  install(FILES ${PROJECT_SOURCE_DIR}/src/tools/completion/mox-tools.bash
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ${tool}
          COMPONENT tools)
endforeach()
add_custom_target(mox_man_pages ALL DEPENDS ${MOX_MAN_PAGES})
install(FILES ${MOX_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)

# file(1) reads /etc/magic (a configuration file of libmagic) and its compiled database only,
# with no folder for rules of other packages; the rule lies here for file -m.
install(FILES ${PROJECT_SOURCE_DIR}/src/tools/desktop/mox.magic
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mox-tools COMPONENT tools)

# Every package: its licence as copyright and its changelog, in its own documentation folder.
set(MOX_PACKAGES tools mox-tools sdk libmoxsdk-dev)
if(TARGET moxsdk)
  list(APPEND MOX_PACKAGES python python3-moxsdk)
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${CMAKE_BINARY_DIR}/debian/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/debian/changelog.gz
                   COMMAND gzip -9 -n -k -f ${CMAKE_BINARY_DIR}/debian/changelog
                   DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog
                   VERBATIM)
add_custom_target(mox_package_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.gz)
set(MOX_PACKAGE_COMPONENTS)
while(MOX_PACKAGES)
  list(POP_FRONT MOX_PACKAGES component package)
  list(APPEND MOX_PACKAGE_COMPONENTS ${component})
  string(TOUPPER ${component} COMPONENT)
  set(CPACK_DEBIAN_${COMPONENT}_PACKAGE_NAME ${package})
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package}
          RENAME copyright COMPONENT ${component})
  install(FILES ${CMAKE_BINARY_DIR}/debian/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endwhile()
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/mox-tools
        COMPONENT tools)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mox-tools)
set(CPACK_PACKAGE_VENDOR Corvanta)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${MOX_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_COMPONENTS_ALL ${MOX_PACKAGE_COMPONENTS})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_MOX_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian/StripStagedFiles.cmake)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE mox-tools)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps names the shared libraries the tools and the module need.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
set(CPACK_COMPONENT_TOOLS_DESCRIPTION "command-line tools for MOX 3D scene files
moxinfo reports what a MOX scene file holds (version, creator, axes, units,
frame rate, content and takes) as text, JSON or CSV, for single files or whole
asset libraries; moxdump prints a file's field tree; moxconvert converts
between the binary and ASCII encodings and file versions and locks files with
a password; moxthumb writes the picture a scene carries as PNG. The package
also brings the MIME type model/x-mox, a thumbnailer for file managers, bash
completion and a rule for file(1).")

set(CPACK_DEBIAN_SDK_PACKAGE_SECTION libdevel)
set(MOX_SDK_DEPENDS "zlib1g-dev, libgcrypt20-dev")
if(TARGET mox_libdeflate)
  string(APPEND MOX_SDK_DEPENDS ", libdeflate-dev")
endif()
set(CPACK_DEBIAN_SDK_PACKAGE_DEPENDS ${MOX_SDK_DEPENDS})
set(CPACK_COMPONENT_SDK_DESCRIPTION "library for reading MOX 3D scene files (development files)
The moxsdk library reads and writes MOX 3D scene files, binary and ASCII, and
gathers a file's facts (version, creator, axes, units, frame rate, content,
takes, scene information and thumbnail) for programs of their own. This
package holds its C++20 headers, its static libraries, a CMake package
(find_package(MoxSdk CONFIG), target MoxSdk::moxsdk) and a pkg-config file
(moxsdk).")

if(TARGET moxsdk)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  # The module is built for one Python version's ABI.
  find_package(Python 3 REQUIRED COMPONENTS Interpreter)
  math(EXPR MOX_PYTHON_NEXT_MINOR "${Python_VERSION_MINOR} + 1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
      "python3 (>= ${Python_VERSION_MAJOR}.${Python_VERSION_MINOR}~), python3 (<< ${Python_VERSION_MAJOR}.${MOX_PYTHON_NEXT_MINOR})")
  set(CPACK_COMPONENT_PYTHON_DESCRIPTION "Python module for reading MOX 3D scene files
The module moxsdk reads the facts of MOX 3D scene files (those moxinfo --json
prints), their report and their thumbnail in the calling Python process,
with the GIL released while a file is read.")
endif()

include(CPack)
