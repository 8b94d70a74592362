# Picture loader tests. The real-world metafiles are read from the corpus
# (EINSTUFUNG_CORPUS_DIR) at test time, if it is there; the shipped pictures
# come from the `pictures` target.
set(PICTURE_CORPUS_DIR ${EINSTUFUNG_CORPUS_DIR})

function(add_picture_test name)
  add_executable(${name} ${ARGN} ${CMAKE_CURRENT_LIST_DIR}/picture_test_main.cpp)
  target_link_libraries(${name} PRIVATE media GTest::gtest Qt6::Gui)
  target_compile_definitions(${name} PRIVATE
    PICTURE_CORPUS_DIR="${PICTURE_CORPUS_DIR}"
    PICTURE_DATA_DIR="${DATA_DIR}")
  if(TARGET pictures)
    add_dependencies(${name} pictures)
  endif()
  gtest_discover_tests(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
endfunction()

add_picture_test(picture_corpus_tests ${CMAKE_CURRENT_LIST_DIR}/picture_corpus_test.cpp)
add_picture_test(picture_loader_tests ${CMAKE_CURRENT_LIST_DIR}/picture_loader_test.cpp)
add_picture_test(picture_player_tests ${CMAKE_CURRENT_LIST_DIR}/picture_player_test.cpp)
add_picture_test(picture_reference_tests ${CMAKE_CURRENT_LIST_DIR}/picture_reference_test.cpp)
target_compile_definitions(picture_reference_tests PRIVATE PICTURE_TEST_OUTPUT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
add_picture_test(picture_generator_tests ${CMAKE_CURRENT_LIST_DIR}/picture_generator_test.cpp)
target_compile_definitions(picture_generator_tests PRIVATE MAKE_PICTURES="$<TARGET_FILE:make_pictures>")
