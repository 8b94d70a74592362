# libFuzzer target of the AVI clip reader (clang, -DEINSTUFUNG_FUZZ=ON). The
# reader's sources are compiled into the target with the fuzzer's
# instrumentation; the seed corpus is generated into the build directory.
add_executable(avi_fuzz
  ${CMAKE_CURRENT_LIST_DIR}/avi_fuzz.cpp
  ${CMAKE_SOURCE_DIR}/src/media/AviClip.cpp)
target_include_directories(avi_fuzz PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_compile_options(avi_fuzz PRIVATE -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer)
target_link_options(avi_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(avi_fuzz PRIVATE Qt6::Gui)

# The seed writer is a plain program: built from its own sources without the
# coverage instrumentation that the fuzz build adds everywhere.
add_executable(avi_seeds ${CMAKE_CURRENT_LIST_DIR}/avi_seeds.cpp ${CMAKE_SOURCE_DIR}/src/media/AviWriter.cpp)
target_include_directories(avi_seeds PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_compile_options(avi_seeds PRIVATE -fno-sanitize=fuzzer-no-link)
target_link_libraries(avi_seeds PRIVATE Qt6::Gui)

set(AVI_SEED_DIR ${CMAKE_CURRENT_BINARY_DIR}/avi_seed_corpus)
set(AVI_CORPUS_DIR ${CMAKE_CURRENT_BINARY_DIR}/avi_corpus)
file(MAKE_DIRECTORY ${AVI_SEED_DIR} ${AVI_CORPUS_DIR})
add_custom_command(
  OUTPUT ${AVI_SEED_DIR}/rle8.avi
  COMMAND avi_seeds ${AVI_SEED_DIR}
  DEPENDS avi_seeds
  COMMENT "Writing the avi_fuzz seed corpus"
  VERBATIM)
add_custom_target(avi_fuzz_seeds ALL DEPENDS ${AVI_SEED_DIR}/rle8.avi)
add_dependencies(avi_fuzz avi_fuzz_seeds)

# A bounded run: new inputs go to avi_corpus, the seeds stay as generated.
add_test(NAME fuzz_avi
  COMMAND avi_fuzz -max_total_time=30 -rss_limit_mb=1024 -timeout=10 ${AVI_CORPUS_DIR} ${AVI_SEED_DIR})
set_tests_properties(fuzz_avi PROPERTIES TIMEOUT 120)
