# tarrow_version_resource(TARGET DESCRIPTION ORIGINAL-FILENAME): links a version resource into a
# Windows DLL or program, with the project's version as FileVersion and ProductVersion, ProductName
# Tarrow, and the given FileDescription and OriginalFilename.
#
# windres is run by a command of its own, and its object linked like any other, so that the
# target's compile options (meant for the compiler) never reach windres.

set(tarrow_version_template ${CMAKE_CURRENT_LIST_DIR}/version.rc.in)

function(tarrow_version_resource target description original_filename)
    get_target_property(kind ${target} TYPE)
    if(kind STREQUAL "SHARED_LIBRARY")
        set(rc_file_type VFT_DLL)
    elseif(kind STREQUAL "EXECUTABLE")
        set(rc_file_type VFT_APP)
    else()
        message(FATAL_ERROR "tarrow_version_resource: ${target} is a ${kind}, not a DLL or a program")
    endif()
    if(description MATCHES "[\"\\\\]" OR original_filename MATCHES "[\"\\\\]")
        message(FATAL_ERROR "tarrow_version_resource: no quotes or backslashes in the strings")
    endif()
    # FILEVERSION has four numbers; missing ones are 0.
    set(rc_version_numbers "")
    foreach(part MAJOR MINOR PATCH TWEAK)
        set(number "${PROJECT_VERSION_${part}}")
        if(number STREQUAL "")
            set(number 0)
        endif()
        list(APPEND rc_version_numbers ${number})
    endforeach()
    list(JOIN rc_version_numbers "," rc_version_numbers)
    set(rc_target ${target})
    set(rc_description "${description}")
    set(rc_original_filename "${original_filename}")

    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
    set(object ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc.obj)
    configure_file(${tarrow_version_template} ${rc} @ONLY)
    add_custom_command(OUTPUT ${object}
        COMMAND ${CMAKE_RC_COMPILER} --input-format=rc --output-format=coff -i ${rc} -o ${object}
        DEPENDS ${rc} ${tarrow_version_template}
        COMMENT "Version resource of ${target}"
        VERBATIM)
    target_sources(${target} PRIVATE ${object})
endfunction()
