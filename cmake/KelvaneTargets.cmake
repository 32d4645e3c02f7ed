# Build speed. `make test` builds everything with the sanitizers from a clean clone, on
# machines that may have two cores, so what every target shares is set here once:
# - Unity builds: each library and test executable compiles its sources in batches of
#   KELVANE_UNITY_BATCH files, so the Qt, standard-library and GoogleTest code that every
#   source instantiates is parsed and generated once a batch instead of once a file. A batch is
#   one translation unit: two files of one folder must not define the same name in an anonymous
#   namespace (or at file scope with `static`), and a `using namespace` at file scope reaches
#   the files after it. Give a shared helper one home in a header, a local one its own name.
# - lld links when it is installed (the sanitizer builds' links are large).
# - Test executables are linked without PIE: every test suite runs in a process of its own, and
#   a position-independent sanitizer build spends much of that start relocating its data.
option(KELVANE_UNITY "Compile each target's sources in unity batches" ON)
set(KELVANE_UNITY_BATCH 8 CACHE STRING "Sources per unity batch")

find_program(KELVANE_LLD NAMES ld.lld)
if(KELVANE_LLD)
    add_link_options(-fuse-ld=lld)
endif()

function(kelvane_build_speed target)
    if(KELVANE_UNITY)
        set_target_properties(${target} PROPERTIES
            UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KELVANE_UNITY_BATCH})
    endif()
endfunction()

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
        kelvane_build_speed(kelvane_${name})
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
# registered with CTest under the given labels, one CTest test per suite.
function(kelvane_test_folder lib)
    cmake_parse_arguments(ARG "" "" "LABELS;DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    if(NOT sources)
        return()
    endif()
    string(REPLACE "/" "_" exe "test_${lib}")
    add_executable(${exe} ${sources})
    kelvane_build_speed(${exe})
    target_link_options(${exe} PRIVATE -no-pie)
    target_link_libraries(${exe} PRIVATE kelvane_${lib} kelvane_testsupport ${ARG_DEPS})
    target_compile_definitions(${exe} PRIVATE
        KELVANE_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
    kelvane_register_tests(${exe} LABELS ${ARG_LABELS})
endfunction()

# kelvane_register_tests(<executable target> LABELS l1 l2 ...)
# Registers a GoogleTest executable with CTest as one test per test suite, named
# <executable>:<suite> (see KelvaneTestSuites.cmake). The suites are listed when CTest runs,
# from the executable just built.
function(kelvane_register_tests exe)
    cmake_parse_arguments(ARG "" "" "LABELS" ${ARGN})
    set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${exe}_suites_include.cmake)
    file(GENERATE OUTPUT ${include_file} CONTENT
"include([==[${PROJECT_SOURCE_DIR}/cmake/KelvaneTestSuites.cmake]==])
kelvane_register_suites(
    EXECUTABLE [==[$<TARGET_FILE:${exe}>]==]
    NAME [==[${exe}]==]
    INCLUDED_FROM [==[${include_file}]==]
    OUTPUT [==[${CMAKE_CURRENT_BINARY_DIR}/${exe}_suites.cmake]==]
    WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==]
    LABELS [==[${ARG_LABELS}]==]
    ENVIRONMENT QT_QPA_PLATFORM=offscreen
    TIMEOUT 600)
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
