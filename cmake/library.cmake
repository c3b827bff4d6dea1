# The conversion as a library for other programs: cmake --install puts
#   include/grelvin/grelvin.h            the interface, plain functions and a Result enum
#   lib/libgrelvin.a                     the reader, the writer and the conversion layer
#   lib/cmake/grelvin/                   find_package(grelvin) -> the target grelvin::grelvin
#   lib/pkgconfig/grelvin.pc             pkg-config --cflags --libs grelvin
# and, when the exporter is built, the glTF export that grelvin.h declares too:
#   lib/libgrelvin-export.a              the exporter, with libgrelvin-image.a and
#                                        libgrelvin-png.a (and libgrelvin.a)
#   find_package(grelvin) -> grelvin::export, pkg-config grelvin-export
# in the component "development", which the Debian package of the command
# leaves out (see packaging.cmake).
include(CMakePackageConfigHelpers)

set_target_properties(grelvin_core PROPERTIES OUTPUT_NAME grelvin EXPORT_NAME grelvin)
add_library(grelvin::grelvin ALIAS grelvin_core)

set(GRELVIN_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/grelvin")
install(TARGETS grelvin_core EXPORT grelvinTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(FILES include/grelvin/grelvin.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/grelvin COMPONENT development)
install(EXPORT grelvinTargets NAMESPACE grelvin:: DESTINATION ${GRELVIN_CMAKE_DIR}
    COMPONENT development)

if(GRELVIN_EXPORTER AND NOT GRELVIN_STB_FROM_HEADER)
    set(GRELVIN_STB_LINKED ON)
else()
    set(GRELVIN_STB_LINKED OFF)
endif()
configure_package_config_file(cmake/grelvinConfig.cmake.in
    "${PROJECT_BINARY_DIR}/grelvinConfig.cmake" INSTALL_DESTINATION ${GRELVIN_CMAKE_DIR})
write_basic_package_version_file("${PROJECT_BINARY_DIR}/grelvinConfigVersion.cmake"
    COMPATIBILITY SameMinorVersion)
install(FILES "${PROJECT_BINARY_DIR}/grelvinConfig.cmake"
    "${PROJECT_BINARY_DIR}/grelvinConfigVersion.cmake"
    DESTINATION ${GRELVIN_CMAKE_DIR} COMPONENT development)

# The .pc file finds the prefix from where it lies: one ".." for each folder
# of lib/pkgconfig (lib/x86_64-linux-gnu/pkgconfig under /usr).
string(REPLACE "/" ";" grelvin_pc_folders "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
set(GRELVIN_PC_UP "")
foreach(folder IN LISTS grelvin_pc_folders)
    string(APPEND GRELVIN_PC_UP "/..")
endforeach()
configure_file(cmake/grelvin.pc.in "${PROJECT_BINARY_DIR}/grelvin.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/grelvin.pc"
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

if(TARGET grelvin_exporter)
    set_target_properties(grelvin_exporter PROPERTIES OUTPUT_NAME grelvin-export EXPORT_NAME export)
    # The images it links, as libraries of their own; libpng and libstb are
    # the system's, found again by grelvinConfig.cmake.
    set_target_properties(grelvin_image PROPERTIES OUTPUT_NAME grelvin-image EXPORT_NAME image)
    set_target_properties(grelvin_png PROPERTIES OUTPUT_NAME grelvin-png EXPORT_NAME png)
    add_library(grelvin::export ALIAS grelvin_exporter)
    install(TARGETS grelvin_exporter grelvin_image grelvin_png EXPORT grelvinTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
    if(GRELVIN_STB_FROM_HEADER)
        set(GRELVIN_PC_STB "")
    else()
        set(GRELVIN_PC_STB ", stb")
    endif()
    configure_file(cmake/grelvin-export.pc.in "${PROJECT_BINARY_DIR}/grelvin-export.pc" @ONLY)
    install(FILES "${PROJECT_BINARY_DIR}/grelvin-export.pc"
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)
endif()
