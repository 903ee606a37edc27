# Checks of the configured build itself, included last from CMakeLists.txt, once every target is
# defined. Each fails the configure step.

get_property(our_targets DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)

# Every target that compiles code takes -Wall -Wextra from tarrow_warnings, directly or through an
# interface library that links it.
function(tarrow_takes_warnings target result)
    get_target_property(libraries ${target} LINK_LIBRARIES)
    foreach(library IN LISTS libraries)
        if(library STREQUAL "tarrow_warnings")
            set(${result} TRUE PARENT_SCOPE)
            return()
        endif()
        if(TARGET ${library})
            get_target_property(type ${library} TYPE)
            get_target_property(through ${library} INTERFACE_LINK_LIBRARIES)
            if(type STREQUAL "INTERFACE_LIBRARY" AND "tarrow_warnings" IN_LIST through)
                set(${result} TRUE PARENT_SCOPE)
                return()
            endif()
        endif()
    endforeach()
    set(${result} FALSE PARENT_SCOPE)
endfunction()

set(listed_sources "")
foreach(target IN LISTS our_targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
        continue()
    endif()
    tarrow_takes_warnings(${target} warned)
    if(NOT warned)
        message(FATAL_ERROR "target ${target} does not link tarrow_warnings, so it compiles without -Wall -Wextra")
    endif()
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE)
        list(APPEND listed_sources ${source})
    endforeach()
endforeach()

# A test that no target builds and no test runs would never run, and nothing else would say so:
# every C++ file of the tests' folders (tests/, tools/*/tests/) and every *_test.cpp is compiled by
# this build or by the mingw build (TARROW_WINDOWS_BUILD), and every script of them is named by a
# test's command or by another such script (a prelude, a helper). Only the Linux builds have tests,
# and the scripts are the linux preset's alone (the sanitizers' builds leave out what runs no code of
# theirs); CONFIGURE_DEPENDS makes the next build look again for new files.
if(NOT WIN32 AND NOT EMSCRIPTEN)
    set(source_dir ${CMAKE_CURRENT_SOURCE_DIR})
    file(GLOB_RECURSE test_programs CONFIGURE_DEPENDS LIST_DIRECTORIES false
        ${source_dir}/bench/*_test.cpp ${source_dir}/player/*_test.cpp ${source_dir}/sim/*_test.cpp
        ${source_dir}/src/*_test.cpp ${source_dir}/tools/*_test.cpp
        ${source_dir}/tests/*.cpp ${source_dir}/tools/*/tests/*.cpp)
    file(GLOB_RECURSE test_scripts CONFIGURE_DEPENDS LIST_DIRECTORIES false
        ${source_dir}/tests/*.sh ${source_dir}/tests/*.py ${source_dir}/tests/*.js
        ${source_dir}/tools/*/tests/*.sh ${source_dir}/tools/*/tests/*.py ${source_dir}/tools/*/tests/*.js
        ${source_dir}/bench/*_test.py ${source_dir}/tools/*_test.py)
    set(windows_compile_commands "")
    if(EXISTS ${TARROW_WINDOWS_BUILD}/compile_commands.json)
        file(READ ${TARROW_WINDOWS_BUILD}/compile_commands.json windows_compile_commands)
    endif()
    set(unlisted "")
    foreach(file IN LISTS test_programs)
        string(FIND "${windows_compile_commands}" "\"file\": \"${file}\"" in_windows_build)
        if(NOT file IN_LIST listed_sources AND in_windows_build EQUAL -1)
            list(APPEND unlisted ${file})
        endif()
    endforeach()
    # A script is run when a test's command names it, or when a script that is run names it.
    if(TARROW_SANITIZE)
        set(test_scripts "")
    endif()
    get_property(command_words GLOBAL PROPERTY tarrow_test_command_words)
    set(run_scripts "")
    set(waiting ${test_scripts})
    set(found TRUE)
    while(found)
        set(found FALSE)
        foreach(script IN LISTS waiting)
            get_filename_component(script_name ${script} NAME)
            string(REPLACE "." "\\." script_name ${script_name})
            set(named FALSE)
            if(script IN_LIST command_words)
                set(named TRUE)
            else()
                foreach(runner IN LISTS run_scripts)
                    file(STRINGS ${runner} lines REGEX "${script_name}")
                    if(lines)
                        set(named TRUE)
                        break()
                    endif()
                endforeach()
            endif()
            if(named)
                list(APPEND run_scripts ${script})
                list(REMOVE_ITEM waiting ${script})
                set(found TRUE)
            endif()
        endforeach()
    endwhile()
    list(APPEND unlisted ${waiting})
    if(unlisted)
        list(TRANSFORM unlisted REPLACE "^${source_dir}/" "")
        list(SORT unlisted)
        list(JOIN unlisted "\n  " unlisted)
        message(FATAL_ERROR "test files that no target builds and no test runs, so they would never run:\n  ${unlisted}")
    endif()
endif()

# Every file of scenarios/ is a built-in scenario (builtin_scenario_files in CMakeLists.txt), which
# the runners play by name and the playground page offers: one list, and none left out of it. No
# CONFIGURE_DEPENDS: the mingw build must stay "no work to do" for windows_build_current.
file(GLOB scenario_files LIST_DIRECTORIES false RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
    ${CMAKE_CURRENT_SOURCE_DIR}/scenarios/*.scn)
list(REMOVE_ITEM scenario_files ${builtin_scenario_files})
if(scenario_files)
    list(JOIN scenario_files "\n  " scenario_files)
    message(FATAL_ERROR "scenarios that builtin_scenario_files in CMakeLists.txt does not list:\n  ${scenario_files}")
endif()
