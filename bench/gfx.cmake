# Graphics device against raw OpenGL: a frame of blended textured quads.
add_executable(bench_gfx_quads ${CMAKE_CURRENT_LIST_DIR}/gfx_quads.cpp)
set_target_properties(bench_gfx_quads PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VTN_BENCH_DIR})
target_link_libraries(bench_gfx_quads PRIVATE vtn_platform_gfx benchmark::benchmark)

# What each fragment state costs the renderer a pixel, one state changed at a time.
add_executable(bench_gfx_pixel_states ${CMAKE_CURRENT_LIST_DIR}/gfx_pixel_states.cpp)
set_target_properties(bench_gfx_pixel_states PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VTN_BENCH_DIR})
target_link_libraries(bench_gfx_pixel_states PRIVATE vtn_platform_gfx)
