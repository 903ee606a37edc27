# The reader of the record of a game (record.h), and its replay through the plugin's governor in the
# stand-in host (replay.h). Included from CMakeLists.txt in the Linux build.
set(record_dir ${CMAKE_CURRENT_SOURCE_DIR}/record)
add_library(tarrow_record STATIC ${record_dir}/record.cpp)
target_include_directories(tarrow_record PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(tarrow_record PRIVATE tarrow_warnings)

add_library(tarrow_record_replay STATIC ${record_dir}/replay.cpp)
target_link_libraries(tarrow_record_replay PUBLIC tarrow_record tarrow_plugin PRIVATE tarrow_warnings)
