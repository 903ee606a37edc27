# The mingw build whose programs the Linux build's tests run under Wine (the shipped DLL, the check,
# the stand-in host, the probes), included from CMakeLists.txt before the tests. The presets name it
# (build/mingw); it must be a configured mingw build of this tree. Before any test under Wine, the
# windows_build fixture fails if that build is older than its sources.
if(NOT DEFINED TARROW_WINDOWS_BUILD OR TARROW_WINDOWS_BUILD STREQUAL "")
    message(FATAL_ERROR "TARROW_WINDOWS_BUILD is not set: it names the mingw build (the presets set it to build/mingw)")
endif()
set(windows_build_problem "")
if(NOT EXISTS ${TARROW_WINDOWS_BUILD}/CMakeCache.txt)
    set(windows_build_problem "it is not a configured build")
else()
    load_cache(${TARROW_WINDOWS_BUILD} READ_WITH_PREFIX windows_build_ CMAKE_HOME_DIRECTORY CMAKE_TOOLCHAIN_FILE
        CMAKE_GENERATOR)
    cmake_path(COMPARE "${windows_build_CMAKE_HOME_DIRECTORY}" EQUAL "${CMAKE_SOURCE_DIR}" same_tree)
    if(NOT same_tree)
        set(windows_build_problem "it is a build of ${windows_build_CMAKE_HOME_DIRECTORY}, not of this tree")
    elseif(NOT windows_build_CMAKE_TOOLCHAIN_FILE MATCHES "/cmake/mingw-w64-x86_64\\.cmake$")
        set(windows_build_problem "it is not a mingw build (toolchain: '${windows_build_CMAKE_TOOLCHAIN_FILE}')")
    elseif(NOT windows_build_CMAKE_GENERATOR STREQUAL "Ninja")
        set(windows_build_problem "its generator is ${windows_build_CMAKE_GENERATOR}, not Ninja")
    endif()
endif()
if(windows_build_problem)
    message(FATAL_ERROR "TARROW_WINDOWS_BUILD is ${TARROW_WINDOWS_BUILD}, but ${windows_build_problem}. "
        "Configure the mingw preset first (cmake --preset mingw; make does), or point TARROW_WINDOWS_BUILD at one.")
endif()

# Every test that runs a program of the mingw build requires this fixture.
add_test(NAME windows_build_current
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/build-current.sh ${CMAKE_MAKE_PROGRAM} ${TARROW_WINDOWS_BUILD}
        "make dll (or cmake --build --preset mingw)")
set_tests_properties(windows_build_current PROPERTIES FIXTURES_SETUP windows_build TIMEOUT 60)
