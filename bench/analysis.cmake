# One analysis pass per FFT size, and our FFT against FFTW.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_FFTW3 REQUIRED IMPORTED_TARGET fftw3)
add_executable(analysis_bench ${CMAKE_CURRENT_LIST_DIR}/AnalysisBench.cpp)
target_link_libraries(analysis_bench PRIVATE vtn_audio PkgConfig::BENCH_FFTW3 benchmark::benchmark)
set_target_properties(analysis_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench
                                                BUILD_RPATH "${VTN_BIN_DIR}")
