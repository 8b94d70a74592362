# Writes the Debian changelog for this build: the version of the project and
# the date of the source, which is SOURCE_DATE_EPOCH where the builder sets
# it (reproducible builds) and otherwise the date of the repository's last
# commit; the time of the build only where there is neither.
# cmake -DIN=changelog.Debian.in -DOUT=... -DSOURCE_DIR=... -DPROGRAM_NAME=...
#       -DDEB_VERSION=... -DMAINTAINER=... -P changelog.cmake
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  find_program(GIT git)
  if(GIT)
    execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} log -1 --format=%ct
      OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE git_status ERROR_QUIET)
    if(git_status EQUAL 0 AND commit_time MATCHES "^[0-9]+$")
      set(ENV{SOURCE_DATE_EPOCH} ${commit_time})
    endif()
  endif()
endif()
# string(TIMESTAMP) takes SOURCE_DATE_EPOCH when it is set.
string(TIMESTAMP CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${IN} ${OUT} @ONLY)
