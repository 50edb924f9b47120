# The program started as a user starts it, timed from outside on a private X server: time to the
# first drawn frame, Start to the first coloured picture, CPU and resident memory in steady voice
# capture, and the sound-to-picture latency over a dozen tone onsets. Run
# build/bench/bench_startup [seconds].
add_executable(bench_startup ${CMAKE_CURRENT_LIST_DIR}/startup_bench.cpp)
set_target_properties(bench_startup PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VTN_BENCH_DIR})
target_link_libraries(bench_startup PRIVATE vtn_test_paths)
target_link_libraries(bench_startup PRIVATE vtn_e2e_desktop Tintara)
add_dependencies(bench_startup vtn_voice vtn_assets vtn_audio_fixtures)
