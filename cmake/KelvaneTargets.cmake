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

# - Precompiled headers: the standard-library, Qt and GoogleTest headers that nearly every
#   batch includes are parsed once per build, not once per batch. A precompiled header is
#   only valid for compiles with the flags it was made with, so each kind of target reuses
#   the one of a small host target of its own kind: libraries without widgets, libraries
#   with widgets (position-independent code), and test executables (position-independent
#   executables, with GoogleTest). A host defines no more macros than its users: GCC
#   refuses a header made with a macro the compile lacks and parses the headers as text.
#   A source must still include what it uses: the application, benchmarks and fuzz targets
#   compile the same headers without these.
option(KELVANE_PCH "Compile libraries and tests with precompiled headers" ON)
set(KELVANE_PCH_GUI
    <algorithm> <array> <atomic> <cmath> <cstdint> <cstring> <functional> <limits> <map>
    <memory> <mutex> <optional> <set> <string> <unordered_map> <unordered_set> <utility>
    <vector>
    <QByteArray> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QObject> <QPointer> <QString>
    <QStringList> <QVariant>
    <QColor> <QImage> <QPainter> <QPainterPath> <QTransform>)
set(KELVANE_PCH_WIDGETS
    <QAction> <QApplication> <QCheckBox> <QComboBox> <QKeyEvent> <QLabel> <QLineEdit>
    <QMenu> <QMouseEvent> <QPushButton> <QVBoxLayout> <QWidget>)
set(KELVANE_PCH_TESTS <gtest/gtest.h>)

# _kelvane_pch_host(<host> library|executable LINKS ... HEADERS ...): the target whose precompiled
# header the targets of its kind reuse; made for the first of them.
function(_kelvane_pch_host host kind)
    if(TARGET ${host})
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "LINKS;HEADERS" ${ARGN})
    set(source ${PROJECT_BINARY_DIR}/pch/${host}.cpp)
    if(kind STREQUAL "executable")
        file(WRITE ${source} "int main() { return 0; }\n")
        add_executable(${host} ${source})
    else()
        file(WRITE ${source} "// The host of a precompiled header; it compiles nothing else.\n")
        add_library(${host} OBJECT ${source})
    endif()
    target_link_libraries(${host} PRIVATE ${ARG_LINKS})
    target_precompile_headers(${host} PRIVATE ${ARG_HEADERS})
endfunction()

# kelvane_precompiled_headers(<target> LIBRARY|WIDGETS|TESTS)
function(kelvane_precompiled_headers target kind)
    # Only GCC's rule for macros is relied on above (clang builds the fuzz targets).
    if(NOT KELVANE_PCH OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        return()
    endif()
    if(kind STREQUAL "LIBRARY")
        _kelvane_pch_host(kelvane_pch_gui library LINKS Qt6::Gui HEADERS ${KELVANE_PCH_GUI})
        target_precompile_headers(${target} REUSE_FROM kelvane_pch_gui)
    elseif(kind STREQUAL "WIDGETS")
        _kelvane_pch_host(kelvane_pch_widgets library LINKS Qt6::Widgets
            HEADERS ${KELVANE_PCH_GUI} ${KELVANE_PCH_WIDGETS})
        target_precompile_headers(${target} REUSE_FROM kelvane_pch_widgets)
    else()
        _kelvane_pch_host(kelvane_pch_tests executable LINKS Qt6::Widgets GTest::gtest
            HEADERS ${KELVANE_PCH_GUI} ${KELVANE_PCH_WIDGETS} ${KELVANE_PCH_TESTS})
        target_precompile_headers(${target} REUSE_FROM kelvane_pch_tests)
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
        if("Qt6::Widgets" IN_LIST ARG_DEPS)
            kelvane_precompiled_headers(kelvane_${name} WIDGETS)
        else()
            kelvane_precompiled_headers(kelvane_${name} LIBRARY)
        endif()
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
    kelvane_precompiled_headers(${exe} TESTS)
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
