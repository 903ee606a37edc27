# Further tests of the Linux build, included from CMakeLists.txt. One delimited block each.

# ---- the shipped KelmTarrow.ini, as Windows' GetPrivateProfileIntA reads it under Wine ----
if(NOT TARROW_SANITIZE) # it runs no code of ours: once is enough
    add_test(NAME shipped_ini_under_wine
        COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tools/ini-probe/check-shipped-ini.sh)
endif()
# ---- end of the shipped INI ----

# ---- the settings reader against Wine's GetPrivateProfileIntA on random INI files ----
add_executable(ini_fuzz tools/ini-fuzz/ini_fuzz.cpp)
target_compile_options(ini_fuzz PRIVATE ${warnings})
target_link_libraries(ini_fuzz PRIVATE tarrow_settings_reader)
add_test(NAME settings_reader_against_wine
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tools/ini-fuzz/differential.sh --seed 1 --count 300
        --tool $<TARGET_FILE:ini_fuzz> --work ${CMAKE_CURRENT_BINARY_DIR}/ini-differential)
set_tests_properties(settings_reader_against_wine PROPERTIES TIMEOUT 300)
# ---- end of the settings reader against Wine ----
