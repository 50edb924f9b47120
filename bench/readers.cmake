# Decode speed of each source reader, in times real time on a 60-second file.
add_executable(bench_reader_decode ${CMAKE_CURRENT_LIST_DIR}/reader_decode_bench.cpp)
set_target_properties(bench_reader_decode PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VTN_BENCH_DIR})
target_link_libraries(bench_reader_decode PRIVATE vtn_platform_library tolva_common)
target_link_libraries(bench_reader_decode PRIVATE vtn_test_paths)
add_dependencies(bench_reader_decode tolva_wav tolva_ogg tolva_wma)
