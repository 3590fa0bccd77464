# The Debian package: everything that "cmake --install" puts under /usr, with the settings in /etc.

# It depends on the [run] section of packages.txt, which ./run installs too, and on the shared libraries that its
# files link with.
file(STRINGS "${CMAKE_CURRENT_SOURCE_DIR}/packages.txt" lines)
set(section "")
set(run_packages "")
foreach(line IN LISTS lines)
    if(line MATCHES "^\\[(.*)\\]$")
        set(section "${CMAKE_MATCH_1}")
    elseif(section STREQUAL "run" AND line MATCHES "^[a-z0-9]")
        list(APPEND run_packages "${line}")
    endif()
endforeach()
list(JOIN run_packages ", " run_depends)

# Files in /etc are the administrator's: an upgrade keeps the ones that were changed.
function(_suite_write_conffiles file)
    set(CMAKE_INSTALL_PREFIX /usr)
    include("${SUITE_PLACES_SCRIPT}")
    get_property(settings GLOBAL PROPERTY SUITE_SETTINGS_FILES)
    list(TRANSFORM settings PREPEND "${SUITE_SETTINGS_FOLDER}/")
    list(APPEND settings "${SUITE_AUTOSTART}/VemoKeyTray.desktop")
    list(JOIN settings "\n" lines)
    file(WRITE "${file}" "${lines}\n")
endfunction()
_suite_write_conffiles("${SUITE_INSTALL_STAGING}/conffiles")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME inkdesk)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Document-signing suite: a PDF reader that signs, e-seals in Writer, USB keys")
set(CPACK_PACKAGE_DESCRIPTION "A PDF reader that signs by hand, on a signing pad or screen, or with a USB key, and
verifies signatures; a bridge through which listed web sites have documents signed; seals for Writer documents; a
tray that watches USB keys and their certificates.")
set(CPACK_PACKAGE_CONTACT "InkDesk developers <inkdesk@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
# Install-time paths (cmake/installed_places.cmake) then see /usr as the prefix, and /etc stays /etc.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${run_depends}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Our libraries lie in the program folder, and the office extension's in the office suite's.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS /usr/lib/inkdesk /usr/lib/libreoffice/program)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    "${CMAKE_CURRENT_SOURCE_DIR}/debian/postinst" "${CMAKE_CURRENT_SOURCE_DIR}/debian/prerm"
    "${CMAKE_CURRENT_SOURCE_DIR}/debian/postrm" "${SUITE_INSTALL_STAGING}/conffiles")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/package")
include(CPack)
