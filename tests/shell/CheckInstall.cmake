# Installs the build into a fresh prefix and checks that everything the desktop needs is in
# place: the program, its resources, the desktop entry (valid, when desktop-file-validate is
# installed), the MIME package (with the prefix's MIME database brought up to date, when
# update-mime-database is installed) and the icon at every size of the hicolor theme.
#
#   cmake -DBUILD_DIR=<build> -DPREFIX=<empty folder to install into> -P CheckInstall.cmake
foreach(var BUILD_DIR PREFIX)
    if(NOT ${var})
        message(FATAL_ERROR "${var} is not set")
    endif()
endforeach()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${status}):\n${out}\n${err}")
endif()

set(expected
    bin/kelvane
    share/kelvane/License.txt
    share/kelvane/ReleaseNote.txt
    share/kelvane/icons/kelvane.svg
    share/applications/kelvane.desktop
    share/mime/packages/kelvane.xml
    share/icons/hicolor/scalable/apps/kelvane.svg)
foreach(size 16 22 24 32 48 64 128 256)
    list(APPEND expected share/icons/hicolor/${size}x${size}/apps/kelvane.png)
endforeach()
set(missing)
foreach(file ${expected})
    if(NOT EXISTS "${PREFIX}/${file}")
        list(APPEND missing ${file})
    endif()
endforeach()
if(missing)
    list(JOIN missing "\n  " text)
    message(FATAL_ERROR "Not installed:\n  ${text}")
endif()

find_program(VALIDATE desktop-file-validate)
if(VALIDATE)
    execute_process(COMMAND ${VALIDATE} "${PREFIX}/share/applications/kelvane.desktop"
        RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "The installed desktop entry is not valid:\n${out}${err}")
    endif()
else()
    message(STATUS "desktop-file-validate is not installed (Debian package desktop-file-utils): entry not validated")
endif()

find_program(UPDATE_MIME update-mime-database)
if(UPDATE_MIME)
    # The install brought the prefix's MIME database up to date: *.zv and *.trml are known.
    if(NOT EXISTS "${PREFIX}/share/mime/globs2")
        message(FATAL_ERROR "The install did not update the MIME database of ${PREFIX}")
    endif()
    file(READ "${PREFIX}/share/mime/globs2" globs)
    foreach(glob "application/x-kelvane-document:\\*\\.zv" "application/x-tremmel-document:\\*\\.trml")
        if(NOT globs MATCHES "${glob}")
            message(FATAL_ERROR "The MIME database of ${PREFIX} lacks ${glob}:\n${globs}")
        endif()
    endforeach()
else()
    message(STATUS "update-mime-database is not installed (Debian package shared-mime-info): database not checked")
endif()
file(REMOVE_RECURSE "${PREFIX}")
message(STATUS "Installed and checked")
