# The Windows runners, above the player, included from CMakeLists.txt in the mingw build: the
# stand-in ScriptHookRDR2.dll (the sim/ and player/ sources of the Linux runners with the Windows
# hooks of runners/windows/host_dll.cpp) and the runner tarrow-run.exe.

# The DLL exports the host's functions under exactly the decorated names that the plugin imports:
# its .def is made from src/host/script_host.def with each line's two sides swapped.
set(host_import_def ${CMAKE_CURRENT_SOURCE_DIR}/src/host/script_host.def)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${host_import_def})
file(STRINGS ${host_import_def} host_import_lines REGEX "==")
set(standin_def_text "LIBRARY ScriptHookRDR2.dll\nEXPORTS\n")
set(host_export_count 0)
foreach(line IN LISTS host_import_lines)
    if(NOT line MATCHES "^([A-Za-z0-9_]+) == ([^ \t]+)$")
        message(FATAL_ERROR "script_host.def: cannot read \"${line}\"")
    endif()
    string(APPEND standin_def_text "\"${CMAKE_MATCH_2}\" = ${CMAKE_MATCH_1}\n") # quoted: ld reads @ as decoration
    math(EXPR host_export_count "${host_export_count} + 1")
endforeach()
if(NOT host_export_count EQUAL 11)
    message(FATAL_ERROR "script_host.def names ${host_export_count} functions, not the host's eleven")
endif()
string(APPEND standin_def_text "; for tarrow-run\ntarrowPlay\ntarrowListScenarios\n")
set(standin_def ${CMAKE_CURRENT_BINARY_DIR}/ScriptHookRDR2.def)
file(GENERATE OUTPUT ${standin_def} CONTENT "${standin_def_text}") # written only when it changes

add_library(standin_host SHARED
    ${sim_sources} ${player_sources} sim/coroutine_fiber.cpp runners/windows/host_dll.cpp
    ${standin_def})
set_target_properties(standin_host PROPERTIES PREFIX "" OUTPUT_NAME ScriptHookRDR2)
target_include_directories(standin_host PUBLIC ${PROJECT_SOURCE_DIR} src)
target_compile_definitions(standin_host PRIVATE TARROW_HOST_EXPORTS) # our own functions: no dllimport
target_link_libraries(standin_host PRIVATE tarrow_warnings)
target_link_options(standin_host PRIVATE -static -static-libgcc -static-libstdc++)

add_executable(tarrow-run runners/windows/tarrow_run.cpp)
target_link_libraries(tarrow-run PRIVATE tarrow_warnings)
target_link_options(tarrow-run PRIVATE -static -static-libgcc -static-libstdc++)
target_link_libraries(tarrow-run PRIVATE standin_host)
