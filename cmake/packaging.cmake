# Packages made with CPack from the install rules of the top-level
# CMakeLists.txt:
#   Linux:   cpack --config <build>/CPackConfig.cmake   -> grelvin_<version>_<arch>.deb
#   Windows (the mingw-w64 cross build too): the same   -> grelvin-<version>-win64.zip
# The Debian package installs /usr/bin/grelvin, the manual page and the README,
# with what Debian asks of a package: the machine-readable copyright file and
# the changelog of cmake/debian/ in /usr/share/doc/grelvin, the manual page
# and the changelog compressed with gzip -9n, and a stripped executable
# without the .comment and .note sections (also with cmake --install --strip).
# .ci/steps/50-package builds it with the hardening flags of dpkg-buildflags
# and checks it with lintian: no tag at any level remains but the two
# overridden in cmake/debian/lintian-overrides with their reasons
# (hardening-no-fortify-functions, and a spelling lintian reads across two of
# the inspector's messages).
# The package also holds grelvin-inspect, when it is built, with its manual
# page, thumbnailer entry and mime type, and grelvin-export, when it is built,
# with its manual page.

set(GRELVIN_PACKAGE_MAINTAINER "grelvin maintainers <maintainers@grelvin.invalid>"
    CACHE STRING "Maintainer named in the packages")

if(WIN32)
    install(FILES LICENSE DESTINATION .)
else()
    # Compressed as Debian packages them; man and zcat read them the same.
    find_program(GZIP_EXECUTABLE gzip)
    set(GRELVIN_MANPAGE "${PROJECT_SOURCE_DIR}/doc/grelvin.1")
    if(GZIP_EXECUTABLE)
        set(GRELVIN_INSPECT_MANPAGE "${PROJECT_SOURCE_DIR}/doc/grelvin-inspect.1")
        set(GRELVIN_EXPORT_MANPAGE "${PROJECT_SOURCE_DIR}/doc/grelvin-export.1")
        set(gzipped "${PROJECT_BINARY_DIR}/grelvin.1.gz" "${PROJECT_BINARY_DIR}/changelog.gz"
            "${PROJECT_BINARY_DIR}/grelvin-inspect.1.gz" "${PROJECT_BINARY_DIR}/grelvin-export.1.gz")
        add_custom_command(OUTPUT ${gzipped}
            COMMAND "${GZIP_EXECUTABLE}" -9 -n -c "${GRELVIN_MANPAGE}" > grelvin.1.gz
            COMMAND "${GZIP_EXECUTABLE}" -9 -n -c "${GRELVIN_INSPECT_MANPAGE}" > grelvin-inspect.1.gz
            COMMAND "${GZIP_EXECUTABLE}" -9 -n -c "${GRELVIN_EXPORT_MANPAGE}" > grelvin-export.1.gz
            COMMAND "${GZIP_EXECUTABLE}" -9 -n -c "${PROJECT_SOURCE_DIR}/cmake/debian/changelog" > changelog.gz
            DEPENDS "${GRELVIN_MANPAGE}" "${GRELVIN_INSPECT_MANPAGE}" "${GRELVIN_EXPORT_MANPAGE}"
                "${PROJECT_SOURCE_DIR}/cmake/debian/changelog"
            WORKING_DIRECTORY "${PROJECT_BINARY_DIR}"
            COMMENT "Compressing the manual page and the changelog")
        add_custom_target(grelvin_gzipped_docs ALL DEPENDS ${gzipped})
        install(FILES "${PROJECT_BINARY_DIR}/grelvin.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
        if(GRELVIN_INSPECTOR)
            install(FILES "${PROJECT_BINARY_DIR}/grelvin-inspect.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
        endif()
        if(GRELVIN_EXPORTER)
            install(FILES "${PROJECT_BINARY_DIR}/grelvin-export.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
        endif()
        install(FILES "${PROJECT_BINARY_DIR}/changelog.gz" DESTINATION ${CMAKE_INSTALL_DOCDIR})
    else()
        message(STATUS "gzip not found: the manual pages are installed uncompressed")
        install(FILES "${GRELVIN_MANPAGE}" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
        if(GRELVIN_INSPECTOR)
            install(FILES "${PROJECT_SOURCE_DIR}/doc/grelvin-inspect.1" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
        endif()
        if(GRELVIN_EXPORTER)
            install(FILES "${PROJECT_SOURCE_DIR}/doc/grelvin-export.1" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
        endif()
    endif()
    # The licence in Debian's machine-readable form; the same text as LICENSE.
    install(FILES cmake/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
    # The one lintian tag that stays, and why: see the file.
    install(FILES cmake/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
        RENAME grelvin)
endif()

# A stripped install (cmake --install --strip, and CPack with
# CPACK_STRIP_FILES) also drops the compiler's version notes, as Debian's
# own strip step does.
if(CMAKE_STRIP AND NOT WIN32)
    install(CODE "
if(CMAKE_INSTALL_DO_STRIP)
    foreach(program grelvin grelvin-inspect grelvin-export)
        set(installed \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\")
        if(EXISTS \"\${installed}\")
            execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                \"\${installed}\" RESULT_VARIABLE grelvin_strip_status)
            if(NOT grelvin_strip_status EQUAL 0)
                message(FATAL_ERROR \"stripping the .comment and .note sections of \${program} failed\")
            endif()
        endif()
    endforeach()
endif()")
endif()

set(CPACK_PACKAGE_NAME grelvin)
set(CPACK_PACKAGE_VENDOR "grelvin project")
set(CPACK_PACKAGE_CONTACT "${GRELVIN_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "converter of chunked binary 3D model files to text model files")
set(CPACK_PACKAGE_DESCRIPTION
    "grelvin converts one 3D model stored in a chunked binary model file (the
files that start with the bytes 1FFE0FNI) into a line-oriented text model
file (.e): materials, points, triangles grouped in parts, texture
coordinates, a collision object and hit-box cubes. The output is byte-exact
and the tool is safe on damaged input: it never crashes or hangs, it keeps an
existing output when the input is not a model file, and it refuses to write
over its own input. grelvin-inspect reports what a model file holds and the
damage in it, as text or JSON Lines, and draws it as a PNG picture; with the
thumbnailer entry and the mime type installed beside it, file managers show
a preview of each model. grelvin-export writes the same objects as glTF 2.0
(a self-contained .glb or .gltf) with the textures embedded as PNG, for
Blender, game engines and model viewers.")
set(CPACK_RESOURCE_FILE_README "${PROJECT_SOURCE_DIR}/README.md")
set(CPACK_STRIP_FILES TRUE)

if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_SYSTEM_NAME win64)
else()
    set(CPACK_GENERATOR DEB)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${GRELVIN_PACKAGE_MAINTAINER}")
    set(CPACK_DEBIAN_PACKAGE_SECTION utils)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    # The executables link the C library (and the inspector libpng)
    # dynamically and the C++ runtime statically; dpkg-shlibdeps (package
    # dpkg-dev) computes the dependencies from the binaries themselves.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
endif()

# The packages hold the command and its files; the library and its headers
# (component "development") are for cmake --install.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};Unspecified;/")

include(CPack)
