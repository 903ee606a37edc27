# The settings check: KelmTarrow-check.exe in the mingw build (for the release zip), tarrow-check and
# its tests in the Linux build. Included from CMakeLists.txt.
set(check_dir ${CMAKE_CURRENT_SOURCE_DIR}/tools/tarrow-check)
set(check_sources ${check_dir}/ini_text.cpp ${check_dir}/check.cpp ${check_dir}/program.cpp
    ${check_dir}/last_game.cpp)
if(EMSCRIPTEN) # the playground page compiles these with its own
    return()
endif()

if(WIN32)
    # The plugin's own settings code and GetPrivateProfileIntA, as the plugin reads its file; the
    # project's reader only decodes the file's lines.
    add_executable(KelmTarrow-check ${check_dir}/main.cpp ${check_sources} ${check_dir}/check_windows.cpp
        src/host/platform_windows_settings.cpp src/host/profile_reader.cpp
        # "Your last game": the record replayed through the plugin's governor in the stand-in host,
        # all inside the program (the host's functions its own, not imported).
        ${record_sources} ${plugin_sources} src/core/plugin_state.cpp
        ${sim_sources} sim/coroutine_fiber.cpp sim/platform_linux.cpp)
    target_include_directories(KelmTarrow-check PRIVATE ${check_dir} ${PROJECT_SOURCE_DIR} src)
    target_compile_definitions(KelmTarrow-check PRIVATE TARROW_HOST_EXPORTS _POSIX_THREAD_SAFE_FUNCTIONS)
    target_compile_definitions(KelmTarrow-check PRIVATE TARROW_VERSION="${PROJECT_VERSION}")
    target_link_libraries(KelmTarrow-check PRIVATE tarrow_warnings)
    # -O2: at -O3 GCC 12 raises a false -Wrestrict inside std::string (GCC bug 105329).
    target_compile_options(KelmTarrow-check PRIVATE -O2)
    # Static runtime, as the plugin: it runs from the game folder on any Windows.
    target_link_options(KelmTarrow-check PRIVATE -static -static-libgcc -static-libstdc++ -s)
    tarrow_version_resource(KelmTarrow-check "Tarrow settings check" KelmTarrow-check.exe)

    # Holds a file open with no sharing, for the tests under Wine; not shipped.
    add_executable(hold_file tests/check/hold_file.cpp)
    target_link_libraries(hold_file PRIVATE tarrow_warnings)
    target_link_options(hold_file PRIVATE -static -static-libgcc -static-libstdc++)
    return()
endif()

add_library(tarrow_check STATIC ${check_sources} ${check_dir}/check_linux.cpp)
target_include_directories(tarrow_check PUBLIC ${check_dir} src)
target_compile_definitions(tarrow_check PRIVATE TARROW_VERSION="${PROJECT_VERSION}")
# "Your last game" replays the record through the plugin's governor in the stand-in host.
target_link_libraries(tarrow_check PUBLIC tarrow_shared_state tarrow_settings_reader tarrow_record_replay
    PRIVATE tarrow_warnings)

# The same program over the project's reader, for modders; the clock and output seams are the stand-in
# host's, for the replay.
add_executable(tarrow-check ${check_dir}/main.cpp)
target_link_libraries(tarrow-check PRIVATE tarrow_check tarrow_settings_reader tarrow_warnings)

# ---- the check's tests ----
set(check_tests ${CMAKE_CURRENT_SOURCE_DIR}/tests/check)
add_test(NAME check.cases_linux
    COMMAND ${check_tests}/run_cases.py --linux $<TARGET_FILE:tarrow-check> --sim $<TARGET_FILE:tarrow-sim>
        --version ${PROJECT_VERSION})
# The same under a long path, as a game library deep in a drive gives: every line still fits.
add_test(NAME check.cases_linux_deep
    COMMAND ${check_tests}/run_cases.py --linux $<TARGET_FILE:tarrow-check> --sim $<TARGET_FILE:tarrow-sim>
        --version ${PROJECT_VERSION} --deep)
# "Your last game" replays on the stand-in host's coroutines, whose context switches AddressSanitizer
# warns about once on standard error: its messages go to a file, and a finding still fails the case
# by its exit status.
if(TARROW_SANITIZE)
    set_tests_properties(check.cases_linux check.cases_linux_deep PROPERTIES ENVIRONMENT
        "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:log_path=${CMAKE_BINARY_DIR}/check-asan")
endif()
# KelmTarrow-check.exe from the mingw build (TARROW_WINDOWS_BUILD; make test builds it first); Wine
# runs no code of ours under the sanitizers.
if(NOT TARROW_SANITIZE)
    set(check_exe ${TARROW_WINDOWS_BUILD}/KelmTarrow-check.exe)
    # The cases' Tarrow plugins are copies of the built one, so that its own version resource names it.
    add_test(NAME check.cases_wine
        COMMAND ${check_tests}/run_cases.py --wine ${check_exe} --sim $<TARGET_FILE:tarrow-sim>
            --version ${PROJECT_VERSION} --plugin ${TARROW_WINDOWS_BUILD}/KelmTarrow.asi)
    add_test(NAME check.cases_wine_deep
        COMMAND ${check_tests}/run_cases.py --wine ${check_exe} --sim $<TARGET_FILE:tarrow-sim>
            --version ${PROJECT_VERSION} --plugin ${TARROW_WINDOWS_BUILD}/KelmTarrow.asi --deep)
    add_test(NAME check.console_wait_wine COMMAND ${check_tests}/console-wait.sh ${check_exe})
    # The check and the real plugin (under tarrow-run.exe) in game folders named in any letters.
    add_test(NAME check.game_folders_wine COMMAND ${check_tests}/game-folders.sh ${TARROW_WINDOWS_BUILD})
    # A KelmTarrow.ini that another program holds with no sharing: the check's words against the plugin.
    add_test(NAME check.held_file_wine COMMAND ${check_tests}/held-file.sh ${TARROW_WINDOWS_BUILD})
    set_tests_properties(check.cases_wine check.cases_wine_deep check.console_wait_wine check.game_folders_wine check.held_file_wine
        PROPERTIES FIXTURES_REQUIRED "wine_prefix;windows_build" TIMEOUT 120)
    # The plugin under Wine judges real seconds, and with its defaults this test's probe shows the
    # default ranges only after a good one: alone, a paced run's seconds are good whatever else runs.
    set_tests_properties(check.held_file_wine PROPERTIES RUN_SERIAL TRUE)
endif()
