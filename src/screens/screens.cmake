# The title screen's edition line names the program's version.
target_compile_definitions(screens PRIVATE EINSTUFUNG_VERSION="${CMAKE_PROJECT_VERSION}")
