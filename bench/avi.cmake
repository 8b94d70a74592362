# Decode-rate benchmark of the shipped clips (Google Benchmark), and
# bench/avi_vs_ffmpeg.sh, which runs it beside ffmpeg on the same files.
if(benchmark_FOUND)
  add_executable(avi_bench ${CMAKE_CURRENT_LIST_DIR}/avi_bench.cpp)
  target_link_libraries(avi_bench PRIVATE media Qt6::Gui benchmark::benchmark)
  target_compile_definitions(avi_bench PRIVATE AVI_DATA_DIR="${DATA_DIR}")
  add_dependencies(avi_bench clips)
endif()
