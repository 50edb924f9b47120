# Shape engines and the scene composer: update, draw submission and whole frames.
add_executable(bench_shapes ${CMAKE_CURRENT_LIST_DIR}/ShapesBench.cpp)
target_link_libraries(bench_shapes PRIVATE vtn_visual benchmark::benchmark)
set_target_properties(bench_shapes PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench
                                              BUILD_RPATH "${VTN_BIN_DIR}")
