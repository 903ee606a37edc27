# tarrow-sim: the plugin's code in the simulated world, with timeline, chart and map (the pictures'
# library, pictures/), in the Linux build; included from CMakeLists.txt (and in the wasm build for
# its source list alone).
set(tarrow_sim_dir ${CMAKE_CURRENT_SOURCE_DIR}/tools/tarrow-sim)
set(tarrow_sim_tool_sources
    ${tarrow_sim_dir}/settings_file.cpp
    ${tarrow_sim_dir}/simulation.cpp ${tarrow_sim_dir}/report.cpp
    ${tarrow_sim_dir}/record_replay.cpp)
if(EMSCRIPTEN) # the playground page compiles these with its own
    return()
endif()

add_library(tarrow_sim_tool STATIC ${tarrow_sim_tool_sources})
target_link_libraries(tarrow_sim_tool PRIVATE tarrow_warnings tarrow_record_replay)
target_include_directories(tarrow_sim_tool PUBLIC ${tarrow_sim_dir})
# The settings check: tarrow-sim warns about the file it loads with --ini.
target_link_libraries(tarrow_sim_tool PUBLIC tarrow_player_linked tarrow_check)
# The chart and the map it draws.
target_link_libraries(tarrow_sim_tool PUBLIC tarrow_pictures)

add_executable(tarrow-sim ${tarrow_sim_dir}/main.cpp)
target_link_libraries(tarrow-sim PRIVATE tarrow_warnings)
target_link_libraries(tarrow-sim PRIVATE tarrow_sim_tool)

add_executable(tarrow_sim_tool_tests ${tarrow_sim_dir}/tests/simulation_test.cpp
    ${tarrow_sim_dir}/tests/pictures_test.cpp ${tarrow_sim_dir}/tests/guide_figures_test.cpp)
target_link_libraries(tarrow_sim_tool_tests PRIVATE tarrow_warnings)
target_compile_definitions(tarrow_sim_tool_tests PRIVATE TARROW_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
target_link_libraries(tarrow_sim_tool_tests PRIVATE tarrow_sim_tool GTest::gtest GTest::gtest_main)
gtest_discover_tests(tarrow_sim_tool_tests TEST_PREFIX "tarrow_sim." DISCOVERY_MODE PRE_TEST)

# The command as a player or modder runs it: every example scenario, both pictures rendered by
# librsvg, and --print-settings.
add_test(NAME tarrow_sim.examples_render
    COMMAND ${tarrow_sim_dir}/tests/check-outputs.sh $<TARGET_FILE:tarrow-sim>)
add_test(NAME tarrow_sim.print_settings
    COMMAND ${tarrow_sim_dir}/tests/print-settings.sh $<TARGET_FILE:tarrow-sim> $<TARGET_FILE:tarrow-check>)
add_test(NAME tarrow_sim.command_messages
    COMMAND ${tarrow_sim_dir}/tests/command-messages.sh $<TARGET_FILE:tarrow-sim>)
