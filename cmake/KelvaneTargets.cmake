# kelvane_library(<name> [DEPS targets...] [WIDGETS])
# One static library per source folder, built from every .cpp and .h in that folder
# (not its subfolders that are libraries of their own). Include paths are rooted at src/,
# so code includes "platform/cg/Geometry.h", "foundation/PMGlobalHelper.h" and so on.
function(kelvane_library name)
    cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    set(compiled ${sources})
    list(FILTER compiled INCLUDE REGEX "\\.cpp$")
    if(NOT compiled AND NOT ARG_SOURCES)
        # A folder whose first code is still headers only.
        add_library(kelvane_${name} INTERFACE)
        set(scope INTERFACE)
    else()
        add_library(kelvane_${name} STATIC ${sources} ${ARG_SOURCES})
        set(scope PUBLIC)
    endif()
    add_library(kelvane::${name} ALIAS kelvane_${name})
    target_include_directories(kelvane_${name} ${scope} ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(kelvane_${name} ${scope} ${ARG_DEPS})
    target_compile_definitions(kelvane_${name} ${scope}
        KELVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    set_property(GLOBAL APPEND PROPERTY KELVANE_LIBRARIES kelvane_${name})
endfunction()

# kelvane_test_folder(<library> LABELS l1 l2 [DEPS extra...])
# Every test_*.cpp in the current folder becomes part of one GoogleTest executable,
# registered with CTest under the given labels.
function(kelvane_test_folder lib)
    cmake_parse_arguments(ARG "" "" "LABELS;DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    if(NOT sources)
        return()
    endif()
    string(REPLACE "/" "_" exe "test_${lib}")
    add_executable(${exe} ${sources})
    target_link_libraries(${exe} PRIVATE kelvane_${lib} kelvane_testsupport ${ARG_DEPS})
    target_compile_definitions(${exe} PRIVATE
        KELVANE_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
    gtest_discover_tests(${exe}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT 600
                   ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    # PROPERTIES above hands on only the first label of a list; every label is set once the
    # tests are discovered.
    set(labels ${CMAKE_CURRENT_BINARY_DIR}/${exe}_labels.cmake)
    file(WRITE ${labels} "if(${exe}_TESTS)\n"
        "  set_tests_properties(\${${exe}_TESTS} PROPERTIES LABELS \"${ARG_LABELS}\")\n"
        "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels})
endfunction()
