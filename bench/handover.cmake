# Splitting a second start's hand-over text into paths.
add_executable(bench_handover_parse ${CMAKE_CURRENT_LIST_DIR}/handover_parse_bench.cpp)
target_link_libraries(bench_handover_parse PRIVATE vtn_app benchmark::benchmark)
set_target_properties(bench_handover_parse PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench
                                                      BUILD_RPATH "${VTN_BIN_DIR}")
