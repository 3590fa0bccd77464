# The kinds of target in this project. Each function takes the target's name and:
#
#   SOURCES  its source files
#   USES     what it links with; on a library, these also reach the library's users
#   PRIVATE  what a library links with and keeps to itself
#   QT       runs moc and rcc over it (needed only with Q_OBJECT or a .qrc file)
#
# A target sees the headers of its own folder and the include/ folders of what it uses, and nothing else.
# That is what keeps includes pointing one way.

include(GoogleTest)

set(SUITE_PROGRAM_FOLDER "${PROJECT_BINARY_DIR}/bin")
set(SUITE_SIM_FOLDER "${PROJECT_BINARY_DIR}/sim/bin")

macro(_suite_arguments)
    cmake_parse_arguments(arg "QT" "FOLDER;OUTPUT_NAME" "SOURCES;USES;PRIVATE;EXPORTS;RUNS;LABELS;HEADERS" ${ARGN})
    if(arg_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "Unknown arguments: ${arg_UNPARSED_ARGUMENTS}")
    endif()
endmacro()

macro(_suite_common name output_folder)
    target_include_directories(${name} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
    target_link_libraries(${name} PUBLIC ${arg_USES} PRIVATE ${arg_PRIVATE})
    set_target_properties(${name} PROPERTIES
        AUTOMOC ${arg_QT}
        AUTORCC ${arg_QT}
        RUNTIME_OUTPUT_DIRECTORY "${output_folder}/${arg_FOLDER}"
        LIBRARY_OUTPUT_DIRECTORY "${output_folder}/${arg_FOLDER}")
    if(arg_OUTPUT_NAME)
        set_target_properties(${name} PROPERTIES OUTPUT_NAME "${arg_OUTPUT_NAME}")
    endif()
    if(arg_RUNS)
        add_dependencies(${name} ${arg_RUNS})
    endif()
endmacro()

macro(_suite_shared name output_folder)
    add_library(${name} SHARED ${arg_SOURCES})
    _suite_common(${name} "${output_folder}")
    target_link_options(${name} PRIVATE LINKER:--exclude-libs,ALL LINKER:-Bsymbolic-functions)
    if(NOT SUITE_FUZZ)
        target_link_options(${name} PRIVATE LINKER:--no-undefined)
    endif()
    if(arg_EXPORTS)
        set(script "${CMAKE_CURRENT_BINARY_DIR}/${name}.exports")
        file(CONFIGURE OUTPUT "${script}" CONTENT "{ global: ${arg_EXPORTS}; local: *; };\n")
        target_link_options(${name} PRIVATE "LINKER:--version-script=${script}")
    endif()
endmacro()

# A static library: code that several deliverables carry, or the inside of one deliverable, so that tests reach it.
# Its users see its include/ folder. With INTERNAL they see all of its headers.
function(suite_library name)
    cmake_parse_arguments(library "INTERNAL" "" "" ${ARGN})
    _suite_arguments(${library_UNPARSED_ARGUMENTS})
    add_library(${name} STATIC ${arg_SOURCES})
    _suite_common(${name} "${CMAKE_CURRENT_BINARY_DIR}")
    target_include_directories(${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/include")
    if(library_INTERNAL)
        target_include_directories(${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
    endif()
endfunction()

# A deliverable lib<name>.so in the program folder (or in its subfolder FOLDER, or under another OUTPUT_NAME).
# It exports only what its own SOURCES mark as visible; EXPORTS narrows that to the given C names or patterns.
# <name>_api is its include/ folder alone, for those who load it by name. That folder is installed for outside
# programs, with the headers of other folders that it includes; or with HEADERS, only those of its files.
function(suite_shared_library name)
    _suite_arguments(${ARGN})
    add_library(${name}_api INTERFACE)
    target_include_directories(${name}_api INTERFACE "${CMAKE_CURRENT_SOURCE_DIR}/include")
    _suite_shared(${name} "${SUITE_PROGRAM_FOLDER}")
    target_link_libraries(${name} PUBLIC ${name}_api)
    install(TARGETS ${name} LIBRARY DESTINATION "${SUITE_INSTALL_FOLDER}/${arg_FOLDER}")
    if(IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/include")
        set_property(GLOBAL APPEND PROPERTY SUITE_PUBLIC_HEADERS ${name})
        set_property(TARGET ${name} PROPERTY SUITE_HEADERS ${arg_HEADERS})
    endif()
endfunction()

# A deliverable program in the program folder. RUNS names the targets that it loads or starts by name.
function(suite_program name)
    _suite_arguments(${ARGN})
    add_executable(${name} ${arg_SOURCES} ${SUITE_SANITIZER_OPTIONS})
    _suite_common(${name} "${SUITE_PROGRAM_FOLDER}")
    install(TARGETS ${name} RUNTIME DESTINATION "${SUITE_INSTALL_FOLDER}/${arg_FOLDER}")
endfunction()

# Files that are shipped in the program folder, under the path that they have below the current source folder.
# Settings among them (*.ini, *.cfg) are installed in the settings folder, with a link in the program folder.
function(suite_program_files)
    foreach(path IN LISTS ARGN)
        configure_file("${path}" "${SUITE_PROGRAM_FOLDER}/${path}" COPYONLY)
        suite_install_program_file("${CMAKE_CURRENT_SOURCE_DIR}/${path}" "${path}")
    endforeach()
endfunction()

# A simulator or a tool for trying and measuring. It is kept out of the program folder and is never installed.
function(suite_tool name)
    _suite_arguments(${ARGN})
    add_executable(${name} ${arg_SOURCES} ${SUITE_SANITIZER_OPTIONS})
    _suite_common(${name} "${SUITE_SIM_FOLDER}")
    set_property(GLOBAL APPEND PROPERTY SUITE_NEVER_INSTALLED $<TARGET_FILE_NAME:${name}>)
endfunction()

# A simulated outside library, beside the simulators.
function(suite_simulated_library name)
    _suite_arguments(${ARGN})
    _suite_shared(${name} "${SUITE_SIM_FOLDER}")
    set_property(GLOBAL APPEND PROPERTY SUITE_NEVER_INSTALLED $<TARGET_FILE_NAME:${name}>)
endfunction()

# A GoogleTest program. It lies in the program folder, so the code under test finds its libraries and settings.
# RUNS names the targets that it starts or loads; LABELS are CTest labels ("threads" selects it for the TSan run).
function(suite_test name)
    _suite_arguments(${ARGN})
    add_executable(${name} ${arg_SOURCES} ${SUITE_SANITIZER_OPTIONS})
    _suite_common(${name} "${SUITE_PROGRAM_FOLDER}")
    target_link_libraries(${name} PRIVATE test_main)
    foreach(label IN LISTS arg_LABELS)
        if(NOT TARGET ${label}_tests)
            add_custom_target(${label}_tests)
        endif()
        add_dependencies(${label}_tests ${name})
    endforeach()
    # One label text, as CTest matches labels by regular expression and discovery cannot pass a list.
    string(JOIN "+" labels ${name} ${arg_LABELS})
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                         PROPERTIES TIMEOUT 240 LABELS "${labels}")
endfunction()

# A fuzz target fuzz_<name>, whose sources define LLVMFuzzerTestOneInput.
# In an ordinary build it is a test that replays the files in fuzz/inputs/<name>/.
function(suite_fuzzer name)
    _suite_arguments(${ARGN})
    add_executable(fuzz_${name} ${arg_SOURCES} ${SUITE_SANITIZER_OPTIONS})
    _suite_common(fuzz_${name} "${PROJECT_BINARY_DIR}/fuzz")
    if(SUITE_FUZZ)
        target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    else()
        target_link_libraries(fuzz_${name} PRIVATE fuzz_replay)
        add_test(NAME Replay.${name} COMMAND fuzz_${name} "${PROJECT_SOURCE_DIR}/fuzz/inputs/${name}")
        # A home of its own in the build folder, so that what a target keeps (settings, traces, locks) stays out of
        # the user's.
        set(home "${PROJECT_BINARY_DIR}/fuzz/home/${name}")
        set_tests_properties(Replay.${name} PROPERTIES ENVIRONMENT
            "HOME=${home};XDG_CONFIG_HOME=${home}/.config;XDG_CACHE_HOME=${home}/.cache;XDG_DATA_HOME=${home}/.local/share;XDG_STATE_HOME=${home}/.local/state;XDG_RUNTIME_DIR=${home}/run;TMPDIR=${home}/tmp")
    endif()
endfunction()
