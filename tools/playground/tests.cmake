# The playground's tests in the Linux build. Included from CMakeLists.txt.

# Its own C++ (the engine's answers, the moments, the figures, the limits), natively.
set(playground_dir ${CMAKE_CURRENT_SOURCE_DIR}/tools/playground)
add_executable(playground_tests ${playground_dir}/tests/playground_test.cpp ${playground_dir}/engine.cpp
    ${playground_dir}/figures.cpp ${playground_dir}/run_limits.cpp ${playground_dir}/record_view.cpp)
target_include_directories(playground_tests PRIVATE ${playground_dir})
target_compile_definitions(playground_tests PRIVATE TARROW_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
target_link_libraries(playground_tests PRIVATE tarrow_warnings tarrow_sim_tool tarrow_record_replay GTest::gtest GTest::gtest_main)
gtest_discover_tests(playground_tests TEST_PREFIX "playground." DISCOVERY_MODE PRE_TEST)

# The page in Debian's Chromium and Firefox: the page comes from the wasm preset's build (make test
# builds it first), the native tools it is checked against from this one, and KelmTarrow-check.exe
# from the mingw build (TARROW_WINDOWS_BUILD).
set(TARROW_PLAYGROUND_PAGE ${CMAKE_CURRENT_SOURCE_DIR}/build/wasm/Tarrow-playground.html CACHE FILEPATH
    "The playground page that the browser tests open: the wasm preset's build of this tree")
if(NOT TARROW_SANITIZE) # the page runs no code of this build
    find_program(node_program node REQUIRED)
    set(playground_page ${TARROW_PLAYGROUND_PAGE})
    # Before the browsers open it, the page's build is no older than its sources.
    get_filename_component(playground_build ${playground_page} DIRECTORY)
    add_test(NAME playground_build_current
        COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/build-current.sh ${CMAKE_MAKE_PROGRAM} ${playground_build}
            "make playground (or cmake --build --preset wasm)")
    set_tests_properties(playground_build_current PROPERTIES FIXTURES_SETUP playground_build TIMEOUT 60)
    add_test(NAME playground.browser
        COMMAND ${node_program} ${CMAKE_CURRENT_SOURCE_DIR}/tools/playground/tests/page_test.js
            --page ${playground_page} --sim $<TARGET_FILE:tarrow-sim> --check $<TARGET_FILE:tarrow-check>
            --wine-check ${TARROW_WINDOWS_BUILD}/KelmTarrow-check.exe
            --out ${CMAKE_CURRENT_BINARY_DIR}/playground)
    set_tests_properties(playground.browser PROPERTIES FIXTURES_REQUIRED "wine_prefix;windows_build;playground_build"
        TIMEOUT 300)
    add_test(NAME playground.firefox
        COMMAND ${node_program} ${CMAKE_CURRENT_SOURCE_DIR}/tools/playground/tests/firefox_smoke.js
            --page ${playground_page} --sim $<TARGET_FILE:tarrow-sim> --out ${CMAKE_CURRENT_BINARY_DIR}/playground)
    set_tests_properties(playground.firefox PROPERTIES FIXTURES_REQUIRED playground_build TIMEOUT 180)
endif()
