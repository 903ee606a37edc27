# The reader of the record of a game (record.h), and its replay through the plugin's governor in the
# stand-in host (replay.h). Included from CMakeLists.txt in the Linux build.
add_library(tarrow_record STATIC record/record.cpp)
target_include_directories(tarrow_record PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(tarrow_record PRIVATE tarrow_warnings)

add_library(tarrow_record_replay STATIC record/replay.cpp)
target_link_libraries(tarrow_record_replay PUBLIC tarrow_record tarrow_plugin PRIVATE tarrow_warnings)
