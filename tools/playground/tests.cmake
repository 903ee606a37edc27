# The playground page's tests in Debian's Chromium, in the Linux build: the page comes from the wasm
# preset's build (make test builds it first), the native tools it is checked against from this one,
# and KelmTarrow-check.exe from the mingw build. Included from CMakeLists.txt.
if(NOT TARROW_SANITIZE) # the page runs no code of this build
    find_program(node_program node REQUIRED)
    set(playground_page ${CMAKE_CURRENT_SOURCE_DIR}/build/wasm/Tarrow-playground.html)
    add_test(NAME playground.browser
        COMMAND ${node_program} --test-reporter=spec ${CMAKE_CURRENT_SOURCE_DIR}/tools/playground/tests/page_test.js
            --page ${playground_page} --sim $<TARGET_FILE:tarrow-sim> --check $<TARGET_FILE:tarrow-check>
            --wine-check ${CMAKE_CURRENT_SOURCE_DIR}/build/mingw/KelmTarrow-check.exe
            --out ${CMAKE_CURRENT_BINARY_DIR}/playground)
    set_tests_properties(playground.browser PROPERTIES FIXTURES_REQUIRED wine_prefix TIMEOUT 300)
    add_test(NAME playground.firefox
        COMMAND ${node_program} --test-reporter=spec ${CMAKE_CURRENT_SOURCE_DIR}/tools/playground/tests/firefox_smoke.js
            --page ${playground_page} --sim $<TARGET_FILE:tarrow-sim> --out ${CMAKE_CURRENT_BINARY_DIR}/playground)
    set_tests_properties(playground.firefox PROPERTIES TIMEOUT 180)
endif()
