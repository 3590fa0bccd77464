# A test that installs the build as the package would, below a folder of its own, and checks what it holds.

get_property(never GLOBAL PROPERTY SUITE_NEVER_INSTALLED)
list(JOIN never "\n" never)
file(GENERATE OUTPUT "${SUITE_INSTALL_STAGING}/never-installed.txt" CONTENT "${never}\n")

set(root "${PROJECT_BINARY_DIR}/installation-check")
add_test(NAME Installation.Contents
         COMMAND sh -c "rm -rf \"$1\" && DESTDIR=\"$1\" \"$2\" --install \"$3\" --prefix /usr >/dev/null && \"$4\" \"$1\" /usr \"$5\"; status=$?; rm -rf \"$1\"; exit $status"
                 check "${root}" "${CMAKE_COMMAND}" "${PROJECT_BINARY_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/check-installation"
                 "${SUITE_INSTALL_STAGING}/never-installed.txt")
set_tests_properties(Installation.Contents PROPERTIES TIMEOUT 240 LABELS Installation)
