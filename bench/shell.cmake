# The whole program headless: time to the first presented frame, then CPU and memory while the
# voice capture runs (prints figures; never fails a test run).
add_executable(bench_shell_startup ${CMAKE_CURRENT_LIST_DIR}/ShellStartupBench.cpp)
set_target_properties(bench_shell_startup PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VTN_BENCH_DIR})
target_link_libraries(bench_shell_startup PRIVATE vtn_app_shell)
target_compile_definitions(bench_shell_startup PRIVATE VTN_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
                                                       VTN_FIXTURES="${CMAKE_BINARY_DIR}/fixtures")
