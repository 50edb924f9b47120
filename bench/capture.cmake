# From a sample entering the capture ring to its availability in getFrame: median and worst
# over 1,000 frames on the null backend.
add_executable(bench_capture_latency ${CMAKE_CURRENT_LIST_DIR}/capture_latency_bench.cpp)
set_target_properties(bench_capture_latency PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VTN_BENCH_DIR}
                                                       BUILD_RPATH "${VTN_BIN_DIR}")
target_link_libraries(bench_capture_latency PRIVATE vtn_test_paths)
target_link_libraries(bench_capture_latency PRIVATE vtn_sound vtn_platform_library)
add_dependencies(bench_capture_latency tolva_audioin tolva_dsound)
