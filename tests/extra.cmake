# Further tests of the Linux build, included from CMakeLists.txt. One delimited block each.

# The programs of the mingw build (TARROW_WINDOWS_BUILD, tests/windows_build.cmake) that tests run.
set(windows_ini_probe ${TARROW_WINDOWS_BUILD}/ini_probe.exe)
# The Wine prefix of every test under Wine: the fixture wine_prefix (e2e.wine_prefix) makes it, once,
# where e2e.sh puts it.
set(wine_prefix_dir ${CMAKE_CURRENT_SOURCE_DIR}/build/wineprefix)

# ---- the shipped KelmTarrow.ini, as Windows' GetPrivateProfileIntA reads it under Wine ----
if(NOT TARROW_SANITIZE) # it runs no code of ours: once is enough
    add_test(NAME shipped_ini_under_wine
        COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tools/ini-probe/check-shipped-ini.sh $<TARGET_FILE:tarrow-check>
            ${windows_ini_probe})
    set_tests_properties(shipped_ini_under_wine PROPERTIES FIXTURES_REQUIRED "wine_prefix;windows_build"
        ENVIRONMENT WINEPREFIX=${wine_prefix_dir})
endif()
# ---- end of the shipped INI ----

# ---- the settings reader's table of cases (tests/data/profile_cases.txt), asked of Wine ----
if(NOT TARROW_SANITIZE) # it runs no code of ours: once is enough
    add_test(NAME profile_cases_under_wine
        COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tools/ini-probe/check-table.sh ${windows_ini_probe})
    set_tests_properties(profile_cases_under_wine PROPERTIES FIXTURES_REQUIRED "wine_prefix;windows_build"
        ENVIRONMENT WINEPREFIX=${wine_prefix_dir} TIMEOUT 300)
endif()
# ---- end of the table of cases ----

# ---- the settings reader against Wine's GetPrivateProfileIntA on random INI files ----
add_executable(ini_fuzz tools/ini-fuzz/ini_fuzz.cpp)
target_link_libraries(ini_fuzz PRIVATE tarrow_warnings)
target_link_libraries(ini_fuzz PRIVATE tarrow_settings_reader)
add_test(NAME settings_reader_against_wine
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tools/ini-fuzz/differential.sh --seed 1 --count 300
        --probe ${windows_ini_probe} --tool $<TARGET_FILE:ini_fuzz> --work ${CMAKE_CURRENT_BINARY_DIR}/ini-differential)
set_tests_properties(settings_reader_against_wine PROPERTIES FIXTURES_REQUIRED "wine_prefix;windows_build"
    ENVIRONMENT WINEPREFIX=${wine_prefix_dir} TIMEOUT 300)
add_test(NAME ini_fuzz_arguments
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tools/ini-fuzz/check-arguments.sh $<TARGET_FILE:ini_fuzz>)
set_tests_properties(ini_fuzz_arguments PROPERTIES TIMEOUT 60)
# The libFuzzer target, in the fuzz preset only (make fuzz runs it).
if(TARROW_FUZZER)
    add_executable(reader_fuzzer tools/ini-fuzz/reader_fuzzer.cpp)
    target_link_libraries(reader_fuzzer PRIVATE tarrow_plugin_flags tarrow_settings_reader)
    target_link_options(reader_fuzzer PRIVATE -fsanitize=fuzzer)
endif()
# ---- end of the settings reader against Wine ----

# ---- the scenario format and the player under libFuzzer (the fuzz preset; make test and make fuzz run it) ----
if(TARROW_FUZZER)
    add_executable(scenario_fuzzer tools/scenario-fuzz/scenario_fuzzer.cpp)
    target_link_libraries(scenario_fuzzer PRIVATE tarrow_warnings tarrow_player_linked)
    target_link_options(scenario_fuzzer PRIVATE -fsanitize=fuzzer)
endif()
# ---- end of the scenario fuzzer ----

# ---- the soak: the whole plugin in a random, moving world, every pass checked ----
# `make soak` runs the long one; this is the short one, under the sanitizers too.
add_executable(tarrow_soak tests/soak/main.cpp tests/soak/world.cpp tests/soak/oracle.cpp)
target_link_libraries(tarrow_soak PRIVATE tarrow_warnings)
target_link_libraries(tarrow_soak PRIVATE tarrow_plugin tarrow_sim)
add_test(NAME soak_short COMMAND tarrow_soak --frames 20000 --seed 1 --minutes 5)
set_tests_properties(soak_short PROPERTIES TIMEOUT 400)
# ---- end of the soak ----

# ---- the plugin end to end: the scenarios of the stand-in host ----
set(e2e_script ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/e2e.sh)
# The shipped KelmTarrow.asi in the stand-in ScriptHookRDR2.dll under Wine, from the mingw build
# (TARROW_WINDOWS_BUILD; make test builds it first). Wine runs no code of ours under the sanitizers.
if(NOT TARROW_SANITIZE)
    add_test(NAME e2e.wine_prefix COMMAND ${e2e_script} prefix)
    set_tests_properties(e2e.wine_prefix PROPERTIES FIXTURES_SETUP wine_prefix TIMEOUT 180)
    foreach(e2e_test imports roster settings_from_ini defaults_without_ini fps_lines loading
                     unload_while_sleeping demo)
        add_test(NAME e2e.${e2e_test} COMMAND ${e2e_script} ${e2e_test})
        set_tests_properties(e2e.${e2e_test} PROPERTIES FIXTURES_REQUIRED "wine_prefix;windows_build" TIMEOUT 120
            ENVIRONMENT TARROW_WINDOWS_BUILD=${TARROW_WINDOWS_BUILD})
    endforeach()
    # These two count frames per real second: alone, they do not compete for the CPU.
    set_tests_properties(e2e.fps_lines e2e.demo PROPERTIES RUN_SERIAL TRUE)
    # The record of a two-minute paced ride, and the record's faults (read-only folder, held file).
    foreach(e2e_test record record_faults)
        add_test(NAME e2e.${e2e_test} COMMAND ${e2e_script} ${e2e_test})
        set_tests_properties(e2e.${e2e_test} PROPERTIES FIXTURES_REQUIRED "wine_prefix;windows_build" TIMEOUT 300
            ENVIRONMENT TARROW_WINDOWS_BUILD=${TARROW_WINDOWS_BUILD})
    endforeach()
endif()
# The same scenarios on Linux, with the plugin's code linked in: quick, and under the sanitizers.
add_executable(tarrow_run_linux tests/e2e/linux_runner.cpp)
target_link_libraries(tarrow_run_linux PRIVATE tarrow_warnings)
target_link_libraries(tarrow_run_linux PRIVATE tarrow_player_linked)
foreach(e2e_test loading unload_while_sleeping)
    add_test(NAME scenarios_linux.${e2e_test} COMMAND ${e2e_script} ${e2e_test})
    set_tests_properties(scenarios_linux.${e2e_test} PROPERTIES ENVIRONMENT "TARROW_RUN=$<TARGET_FILE:tarrow_run_linux>")
endforeach()
# Every built-in scenario's report as a player reads it, against its recording (`make reports-baseline`
# rewrites it).
add_test(NAME scenario_reports_linux
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/scenario-reports.sh $<TARGET_FILE:tarrow_run_linux>
        ${CMAKE_CURRENT_SOURCE_DIR}/tests/data/scenario_reports.txt)
# ---- end of the plugin end to end ----

# ---- the version resource of the shipped files, as Explorer reads it, under Wine ----
if(NOT TARROW_SANITIZE)
    add_test(NAME version_resource_under_wine
        COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tools/release/check-version.sh ${TARROW_WINDOWS_BUILD}/version-probe.exe
            ${PROJECT_VERSION} ${TARROW_WINDOWS_BUILD}/KelmTarrow.asi ${TARROW_WINDOWS_BUILD}/KelmTarrow-check.exe)
    set_tests_properties(version_resource_under_wine PROPERTIES FIXTURES_REQUIRED "wine_prefix;windows_build" TIMEOUT 120)
endif()
# ---- end of the version resource ----

# ---- what the game sees: one pass of each tracker and of the governor against a recording ----
# The one record of the game's facts that does not read natives.h; `make calls-baseline` rewrites it.
add_executable(tracker_calls tests/calls/tracker_calls.cpp)
target_link_libraries(tracker_calls PRIVATE tarrow_warnings)
target_link_libraries(tracker_calls PRIVATE tarrow_plugin tarrow_sim)
add_test(NAME tracker_calls COMMAND tracker_calls --check ${CMAKE_CURRENT_SOURCE_DIR}/tests/data/tracker_calls.txt)
# ---- end of what the game sees ----
