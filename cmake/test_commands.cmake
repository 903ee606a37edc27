# Included first from CMakeLists.txt: every add_test after it records the words of its command, so
# that cmake/guards.cmake can tell a test script that some test runs from one that none does.
function(add_test)
    _add_test(${ARGV})
    set_property(GLOBAL APPEND PROPERTY tarrow_test_command_words ${ARGV})
endfunction()
