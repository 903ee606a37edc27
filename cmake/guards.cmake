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

# A test file that no target lists would never be built, and nothing else would say so. The Windows
# build has no tests; CONFIGURE_DEPENDS makes the next build look again for new files.
if(NOT WIN32)
    file(GLOB_RECURSE test_files CONFIGURE_DEPENDS LIST_DIRECTORIES false
        ${CMAKE_CURRENT_SOURCE_DIR}/bench/*_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/player/*_test.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/sim/*_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/*_test.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tools/*_test.cpp)
    set(unlisted "")
    foreach(file IN LISTS test_files)
        if(NOT file IN_LIST listed_sources)
            cmake_path(RELATIVE_PATH file BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
            list(APPEND unlisted ${file})
        endif()
    endforeach()
    if(unlisted)
        list(JOIN unlisted "\n  " unlisted)
        message(FATAL_ERROR "test files that no target lists, so they would never be built or run:\n  ${unlisted}")
    endif()
endif()
