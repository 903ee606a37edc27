# The benchmark of the trackers' passes against the stand-in host. Not under the sanitizers: it
# replaces the allocator to count allocations.
if(TARROW_SANITIZE)
    return()
endif()
find_package(benchmark REQUIRED)

add_executable(tarrow_bench
    bench/bench.cpp bench/floor.cpp bench/scenes.cpp bench/allocation_counter.cpp)
target_link_libraries(tarrow_bench PRIVATE tarrow_warnings)
target_link_libraries(tarrow_bench PRIVATE tarrow_plugin tarrow_sim benchmark::benchmark)

# A short run in the test suite: it fails if a pass allocates, if a floor does not make the calls
# of its pass, or if the landmark test and its literal reading disagree.
add_test(NAME bench_smoke COMMAND tarrow_bench --smoke)
