# A test that installs the build as the package would, below a folder of its own, and checks what it holds.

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
