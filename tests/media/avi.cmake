# Tests of the AVI clip reader, the RLE8 writer and the shipped clips.
add_executable(avi_tests
  ${CMAKE_CURRENT_LIST_DIR}/AviClipsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AviFfmpegTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AviDecodeTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AviRefusalTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AviWriterTest.cpp)
target_link_libraries(avi_tests PRIVATE media Qt6::Gui GTest::gtest_main)
target_compile_definitions(avi_tests PRIVATE
  AVI_DATA_DIR="${DATA_DIR}"
  MAKE_CLIPS="$<TARGET_FILE:make_clips>")
add_dependencies(avi_tests clips)
gtest_discover_tests(avi_tests TEST_PREFIX "avi_" DISCOVERY_TIMEOUT 60
  PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
