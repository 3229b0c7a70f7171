# The Debian package, built with CPack: `scripts/package`, or `cpack -G DEB` in a build folder.
# Included last from the top-level CMakeLists.txt, after every install rule.

set(TARNWICK_PACKAGE_MAINTAINER "The Tarnwick developers <tarnwick@users.noreply.github.com>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnwick)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tarnwick developers")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TARNWICK_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The bash completion is loaded by bash-completion; the command works without it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS bash-completion)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# CPack indents every line after the summary and writes an empty line as " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "find and safely remove AI tooling, model weights and Docker items
Tarnwick finds the AI tooling installed for one user: catalogued
applications and command-line tools (Claude Code, Codex, Ollama, LM Studio
and others), local model weights from Ollama, HuggingFace and LM Studio, and
Docker containers and images. It removes what the user picks, safely:
credentials and uncertain data stay in place for review, a path reached
through a symbolic link is refused, a running tool is left alone, and every
destructive step is confirmed by a typed code.

This package holds the tarnwick command and the tarnwick-gui window.")
# The libraries (Qt, libplist, the C++ runtime) come from the binaries themselves.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(Qt6_FOUND)
  # QML modules are loaded at run time, so no library dependency names them; the symbol font is
  # inside the binary.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-layouts, qml6-module-qtquick-window, qml6-module-qtquick-templates, qml6-module-qtqml-workerscript, qml6-module-qtqml-models")
endif()

# What only the package carries: its copyright and changelog, the marker that tells self-uninstall
# to leave the removal to the package manager; and what it must not carry: the install manifest,
# which lists the staging folder's paths.
set(TARNWICK_PACKAGING_DIR "${PROJECT_SOURCE_DIR}/packaging")
configure_file("${PROJECT_SOURCE_DIR}/packaging/StagePackage.cmake.in"
               "${PROJECT_BINARY_DIR}/packaging/StagePackage.cmake" @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_BINARY_DIR}/packaging/StagePackage.cmake")

include(CPack)
