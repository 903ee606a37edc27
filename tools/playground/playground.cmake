# The playground page (make playground): tarrow-sim's player, chart and map and the settings check,
# with the plugin's own sources, compiled to WebAssembly by Emscripten (the wasm preset), then put
# with the page's HTML, style and script into one self-contained Tarrow-playground.html.
# Included from CMakeLists.txt in the Emscripten build only, which builds nothing else.
set(playground_dir ${CMAKE_CURRENT_SOURCE_DIR}/tools/playground)
set(tarrow_sim_dir ${CMAKE_CURRENT_SOURCE_DIR}/tools/tarrow-sim)
set(check_dir ${CMAKE_CURRENT_SOURCE_DIR}/tools/tarrow-check)

# What tarrow-sim links in the Linux build (its tool, the pictures, the scenario player with the
# plugin and its state, the stand-in host, the settings reader and the check), with the coroutines
# on Emscripten's fibers.
add_executable(tarrow-engine
    ${plugin_sources} src/core/plugin_state.cpp
    ${sim_sources} sim/coroutine_emscripten.cpp sim/platform_linux.cpp
    ${player_sources} player/linked_plugin.cpp
    src/host/profile_reader.cpp src/host/platform_linux_settings.cpp
    ${tarrow_sim_tool_sources} ${pictures_sources} ${check_sources} ${check_dir}/check_linux.cpp ${record_sources}
    ${playground_dir}/engine.cpp ${playground_dir}/figures.cpp ${playground_dir}/run_limits.cpp
    ${playground_dir}/record_view.cpp)
# The settings check names its version in its help.
target_compile_definitions(tarrow-engine PRIVATE TARROW_VERSION="${PROJECT_VERSION}")
target_include_directories(tarrow-engine PRIVATE ${PROJECT_SOURCE_DIR} src sim pictures ${tarrow_sim_dir}
    ${check_dir} ${playground_dir})
target_link_libraries(tarrow-engine PRIVATE tarrow_plugin_flags)
# No build path in the output: the page must be the same bytes wherever it is built.
target_compile_options(tarrow-engine PRIVATE -ffile-prefix-map=${CMAKE_SOURCE_DIR}/=)
# A module for a worker: no main, the page's functions, the wasm handed in by the page as bytes (so
# it fetches nothing), and fibers for the scripts through Asyncify. Asyncify instruments only what
# can be on a stack when a fiber switches: the direct callers of the switch, and of the two indirect
# calls on the way, the fiber's start (dynCall_vi) and the script function that the coroutine's
# entry calls. Instrumenting every indirect call as well makes the module half as large again and
# the run about half again as slow.
target_link_options(tarrow-engine PRIVATE
    -sASYNCIFY -sASYNCIFY_IGNORE_INDIRECT=1 "-sASYNCIFY_ADD=['dynCall_vi','*entry*']"
    -sMODULARIZE=1 -sEXPORT_NAME=createTarrowEngine -sENVIRONMENT=worker,node
    -sALLOW_MEMORY_GROWTH=1 -sEXPORTED_FUNCTIONS=_tarrowRun,_tarrowReplay,_tarrowAnswer,_tarrowMoment,_tarrowCheckSettings,_malloc,_free
    -sEXPORTED_RUNTIME_METHODS=ccall,stringToUTF8,lengthBytesUTF8 -sSUPPORT_LONGJMP=0)
set_target_properties(tarrow-engine PROPERTIES SUFFIX ".js")

find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(page_sources ${playground_dir}/page/page.html ${playground_dir}/page/page.css ${playground_dir}/page/page.js
    ${playground_dir}/page/settings.js ${playground_dir}/page/rides.js ${playground_dir}/page/runs.js ${playground_dir}/page/record.js
    ${playground_dir}/page/links.js ${playground_dir}/page/start.js
    ${playground_dir}/page/worker.js ${CMAKE_CURRENT_SOURCE_DIR}/dist/KelmTarrow.ini
    ${CMAKE_CURRENT_SOURCE_DIR}/scenarios/governor-off.ini)
# No CONFIGURE_DEPENDS: `make playground` configures each time, and with it ninja would always have
# work to do, which the browser tests' staleness check (playground_build_current) reads as stale.
file(GLOB page_rides ${playground_dir}/rides/*.scn)
list(TRANSFORM builtin_scenario_files PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE page_scenarios)
list(APPEND page_rides ${page_scenarios})
set(page ${CMAKE_BINARY_DIR}/Tarrow-playground.html)
add_custom_command(OUTPUT ${page}
    COMMAND ${Python3_EXECUTABLE} ${playground_dir}/make_page.py --out ${page}
        --engine $<TARGET_FILE:tarrow-engine> --page ${playground_dir}/page
        --ini ${CMAKE_CURRENT_SOURCE_DIR}/dist/KelmTarrow.ini --compare-ini ${CMAKE_CURRENT_SOURCE_DIR}/scenarios/governor-off.ini
        --first town-and-trail --version ${PROJECT_VERSION} ${page_rides}
    DEPENDS tarrow-engine ${page_sources} ${page_rides} ${playground_dir}/make_page.py
    COMMENT "The playground page, one self-contained file"
    VERBATIM)
add_custom_target(playground ALL DEPENDS ${page})
