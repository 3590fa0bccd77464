# Run when installing: where the files of an installation under CMAKE_INSTALL_PREFIX go.
#
# Under /usr (the Debian package) the files that the system reads from fixed places go there: settings to /etc,
# session autostart to /etc/xdg, udev rules to /usr/lib/udev, and the office extension among the office suite's own
# extensions, where it serves every user. Under /usr/local, settings go to /usr/local/etc and the rules to /etc/udev,
# and the extension is left to "unopkg add --shared". Under any other prefix all stays inside it, for whoever links
# it in by hand.

set(prefix "${CMAKE_INSTALL_PREFIX}")
set(SUITE_PROGRAM_FOLDER "${prefix}/lib/inkdesk")
set(SUITE_LAUNCHERS "${prefix}/bin")
set(SUITE_SYSTEM_UNITS "${prefix}/lib/systemd/system")
set(SUITE_USER_UNITS "${prefix}/lib/systemd/user")
set(SUITE_BUS_SERVICES "${prefix}/share/dbus-1/services")
set(SUITE_APPLICATIONS "${prefix}/share/applications")
set(SUITE_ICONS "${prefix}/share/icons/hicolor/scalable/apps")
set(SUITE_HEADERS "${prefix}/include/inkdesk")
set(SUITE_PKGCONFIG "${prefix}/lib/pkgconfig")

# For pkg-config, which splits its lines at blanks.
string(REPLACE " " "\\ " SUITE_PROGRAM_FOLDER_ESCAPED "${SUITE_PROGRAM_FOLDER}")
string(REPLACE " " "\\ " SUITE_HEADERS_ESCAPED "${SUITE_HEADERS}")

if(prefix STREQUAL "/usr")
    set(SUITE_SETTINGS_FOLDER /etc/inkdesk)
    set(SUITE_AUTOSTART /etc/xdg/autostart)
    set(SUITE_UDEV_RULES /usr/lib/udev/rules.d)
    set(SUITE_OFFICE_EXTENSIONS /usr/lib/libreoffice/share/extensions)
elseif(prefix STREQUAL "/usr/local")
    set(SUITE_SETTINGS_FOLDER /usr/local/etc/inkdesk)
    set(SUITE_AUTOSTART /etc/xdg/autostart)
    set(SUITE_UDEV_RULES /etc/udev/rules.d)
else()
    set(SUITE_SETTINGS_FOLDER "${prefix}/etc/inkdesk")
    set(SUITE_AUTOSTART "${prefix}/etc/xdg/autostart")
    set(SUITE_UDEV_RULES "${prefix}/lib/udev/rules.d")
endif()
