# What an installation holds, beside the programs and libraries that targets.cmake installs into the program folder.
#
# Paths are worked out when installing, from the prefix of that installation (cmake/installed_places.cmake), so that
# "cmake --install --prefix" and the Debian package both write files that name their real places.

set(SUITE_INSTALL_FOLDER lib/inkdesk)
set(SUITE_PLACES_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/installed_places.cmake")
set(SUITE_INSTALL_STAGING "${PROJECT_BINARY_DIR}/installed")

# Settings files are those that an administrator edits: an upgrade must keep them.
set(SUITE_SETTINGS_PATTERN "\\.(ini|cfg)$")

# Installs a file of the program folder, at the path that it has there. Settings go to the settings folder, and the
# program folder holds a link to each, so that a program still finds its settings beside itself.
function(suite_install_program_file source path)
    cmake_path(GET path PARENT_PATH folder)
    if(NOT path MATCHES "${SUITE_SETTINGS_PATTERN}")
        install(FILES "${source}" DESTINATION "${SUITE_INSTALL_FOLDER}/${folder}")
        return()
    endif()
    set_property(GLOBAL APPEND PROPERTY SUITE_SETTINGS_FILES "${path}")
    install(CODE "
        include(\"${SUITE_PLACES_SCRIPT}\")
        file(INSTALL \"${source}\" DESTINATION \"\${SUITE_SETTINGS_FOLDER}/${folder}\")
        file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${SUITE_PROGRAM_FOLDER}/${folder}\")
        file(CREATE_LINK \"\${SUITE_SETTINGS_FOLDER}/${path}\" \"\$ENV{DESTDIR}\${SUITE_PROGRAM_FOLDER}/${path}\"
             SYMBOLIC)
        message(STATUS \"Linking: \$ENV{DESTDIR}\${SUITE_PROGRAM_FOLDER}/${path}\")")
endfunction()

# The install-time code that puts SOURCE (a file, or a folder's content with FOLDER) into PLACE, one of the places that
# installed_places.cmake names without its SUITE_ prefix (PROGRAM_FOLDER, SYSTEM_UNITS, ...), under the name AS.
# BEFORE is code that makes SOURCE. A place that an installation does not have is left out.
function(_suite_install_into place source as kind)
    cmake_parse_arguments(arg "" "BEFORE" "" ${ARGN})
    if(kind STREQUAL "FOLDER")
        set(what "\"${source}/\" DESTINATION \"\${SUITE_${place}}/${as}\"")
    else()
        set(what "\"${source}\" DESTINATION \"\${SUITE_${place}}\" RENAME \"${as}\"")
    endif()
    install(CODE "
        include(\"${SUITE_PLACES_SCRIPT}\")
        if(SUITE_${place})
            ${arg_BEFORE}
            file(INSTALL ${what})
        else()
            message(STATUS \"Left out: ${as}, which this installation has no place for\")
        endif()")
endfunction()

# Installs FILE into PLACE, under its own name or AS another.
function(suite_install_file place file)
    cmake_parse_arguments(arg "" "AS" "" ${ARGN})
    cmake_path(GET file FILENAME name)
    if(arg_AS)
        set(name "${arg_AS}")
    endif()
    _suite_install_into(${place} "${file}" "${name}" FILE)
endfunction()

# Installs the content of FOLDER into PLACE, as the folder AS.
function(suite_install_folder place folder)
    cmake_parse_arguments(arg "" "AS" "" ${ARGN})
    _suite_install_into(${place} "${folder}" "${arg_AS}" FOLDER)
endfunction()

# Installs the file made from TEMPLATE (NAME.in) when installing, as NAME in PLACE. The template may name the places
# as @SUITE_PROGRAM_FOLDER@ and so on, and the version as @PROJECT_VERSION@.
function(suite_install_configured place template)
    cmake_path(GET template FILENAME name)
    string(REGEX REPLACE "\\.in$" "" name "${name}")
    set(configured "${SUITE_INSTALL_STAGING}/${name}")
    _suite_install_into(${place} "${configured}" "${name}" FILE
        BEFORE "set(PROJECT_VERSION \"${PROJECT_VERSION}\")
            configure_file(\"${template}\" \"${configured}\" @ONLY)")
endfunction()
