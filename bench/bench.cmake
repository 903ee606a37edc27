# The benchmark of the trackers' passes against the stand-in host. Not under the sanitizers: it
# replaces the allocator to count allocations.
if(TARROW_SANITIZE)
    return()
endif()
find_package(benchmark REQUIRED)
# The bench marks the passes it counts for callgrind.
find_path(valgrind_include valgrind/callgrind.h REQUIRED)

add_executable(tarrow_bench
    bench/bench.cpp bench/allocation_counter.cpp bench/floor.cpp bench/instructions.cpp bench/report.cpp
    bench/rows.cpp bench/worlds.cpp)
target_link_libraries(tarrow_bench PRIVATE tarrow_warnings)
target_include_directories(tarrow_bench SYSTEM PRIVATE ${valgrind_include})
target_link_libraries(tarrow_bench PRIVATE tarrow_plugin tarrow_sim benchmark::benchmark)

# A short run in the test suite: it fails if a pass allocates, if a floor does not make the calls
# of its pass, or if the landmark test and its literal reading disagree.
add_test(NAME bench_smoke COMMAND tarrow_bench --smoke)

# The reader of callgrind's dumps and the baseline's 2% rule, on small files (make test runs the
# check itself in the bench preset's build).
add_test(NAME callgrind_reader COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/bench/callgrind_test.py)
