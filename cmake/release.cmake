# tarrow_release(NAME TARGETS target... FILES file...): the target `release`, which writes
# ${CMAKE_BINARY_DIR}/dist: the targets' files and the other files, NAME.zip of them, and
# SHA256SUMS. Dates and order are fixed (tools/release/make-release.py), so one commit always gives
# the same zip. Needs source_date_epoch (cmake/reproducible.cmake).

find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(tarrow_release_script ${CMAKE_CURRENT_LIST_DIR}/../tools/release/make-release.py)

function(tarrow_release name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "TARGETS;FILES")
    set(out ${CMAKE_BINARY_DIR}/dist)
    set(inputs "")
    foreach(target IN LISTS arg_TARGETS)
        list(APPEND inputs $<TARGET_FILE:${target}>)
    endforeach()
    foreach(file IN LISTS arg_FILES)
        if(IS_ABSOLUTE ${file})
            list(APPEND inputs ${file})
        else()
            list(APPEND inputs ${CMAKE_CURRENT_SOURCE_DIR}/${file})
        endif()
    endforeach()
    add_custom_command(OUTPUT ${out}/${name}.zip ${out}/SHA256SUMS
        COMMAND ${Python3_EXECUTABLE} ${tarrow_release_script}
            --out ${out} --zip ${name}.zip --date ${source_date_epoch} ${inputs}
        DEPENDS ${arg_TARGETS} ${inputs} ${tarrow_release_script}
        COMMENT "The release ${name}.zip and its SHA256SUMS"
        VERBATIM)
    add_custom_target(release DEPENDS ${out}/${name}.zip ${out}/SHA256SUMS)
endfunction()
