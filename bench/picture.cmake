# Load-and-draw benchmark of the shipped pictures and of the shared corpus of
# real-world metafiles (Google Benchmark).
if(benchmark_FOUND)
  add_executable(picture_bench ${CMAKE_CURRENT_LIST_DIR}/picture_bench.cpp)
  target_link_libraries(picture_bench PRIVATE media Qt6::Gui benchmark::benchmark)
  target_compile_definitions(picture_bench PRIVATE
    PICTURE_DATA_DIR="${DATA_DIR}"
    PICTURE_CORPUS_DIR="${EINSTUFUNG_CORPUS_DIR}")
  add_dependencies(picture_bench pictures)
endif()
