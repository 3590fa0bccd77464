# Tests that install the build as the package would, or pack it, below a folder of their own, and check what it holds.

get_property(never GLOBAL PROPERTY SUITE_NEVER_INSTALLED)
list(JOIN never "\n" never)
file(GENERATE OUTPUT "${SUITE_INSTALL_STAGING}/never-installed.txt" CONTENT "${never}\n")

# An outside program that links the installed library is not instrumented, and an instrumented library refuses to
# load into it.
if(SUITE_SANITIZERS MATCHES address)
    return()
endif()

add_test(NAME Installation.Contents
         COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/check-installation" --build "${PROJECT_BINARY_DIR}"
                 "${SUITE_INSTALL_STAGING}/never-installed.txt")
set_tests_properties(Installation.Contents PROPERTIES TIMEOUT 240 LABELS Installation)

# The Debian package: what it holds, and that its reader signs a contract.
add_test(NAME Installation.Package
         COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/check-package" --build "${PROJECT_BINARY_DIR}"
                 "${SUITE_INSTALL_STAGING}/never-installed.txt" "$<TARGET_FILE_DIR:try-out>")
# Packing keeps every processor busy for a while: the test runs alone, so that it starves no other test.
set_tests_properties(Installation.Package PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE LABELS Installation)
