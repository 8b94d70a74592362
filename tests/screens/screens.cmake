target_sources(screen_tests PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/OpeningScreensTest.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/InterludeScreensTest.cpp)
# The title screen's edition line names this version.
target_compile_definitions(screen_tests PRIVATE EINSTUFUNG_VERSION="${CMAKE_PROJECT_VERSION}")
