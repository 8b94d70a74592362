# Fuzz targets of the picture loaders (clang, -DEINSTUFUNG_FUZZ=ON). The media
# library is rebuilt here with the fuzzer's coverage instrumentation. Seeds:
# the shipped pictures, and the corpus of real-world metafiles
# (EINSTUFUNG_CORPUS_DIR) where it is there when the build is configured.
if(CMAKE_CXX_COMPILER_ID MATCHES Clang)
  set(PICTURE_FUZZ_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_library(media_picture_fuzz STATIC
    ${CMAKE_SOURCE_DIR}/src/media/Picture.cpp
    ${CMAKE_SOURCE_DIR}/src/media/MetafilePlayer.cpp
    ${CMAKE_SOURCE_DIR}/src/media/EmfPicture.cpp
    ${CMAKE_SOURCE_DIR}/src/media/WmfPicture.cpp)
  target_include_directories(media_picture_fuzz PUBLIC ${CMAKE_SOURCE_DIR}/src ${UEMF_INCLUDE_DIR})
  target_link_libraries(media_picture_fuzz PUBLIC Qt6::Gui ${UEMF_LIBRARY})
  target_compile_options(media_picture_fuzz PRIVATE ${PICTURE_FUZZ_FLAGS})

  foreach(kind emf wmf)
    add_executable(${kind}_fuzz ${CMAKE_CURRENT_LIST_DIR}/${kind}_fuzz.cpp)
    target_compile_options(${kind}_fuzz PRIVATE -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer)
    target_link_options(${kind}_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${kind}_fuzz PRIVATE media_picture_fuzz)
    if(TARGET pictures)
      add_dependencies(${kind}_fuzz pictures)
    endif()
  endforeach()

  # Runs start from the shipped pictures and the corpus folders that exist;
  # the first folder, in the build tree, receives what a run finds, so the
  # corpus is never written to.
  set(seeds_emf)
  set(seeds_wmf)
  foreach(folder emf emf-bad wmf wmf-nonplaceable)
    string(REGEX MATCH "^[a-z]+" kind ${folder})
    if(IS_DIRECTORY ${EINSTUFUNG_CORPUS_DIR}/${folder})
      list(APPEND seeds_${kind} ${EINSTUFUNG_CORPUS_DIR}/${folder})
    endif()
  endforeach()
  if(NOT seeds_emf OR NOT seeds_wmf)
    message(STATUS "No metafile corpus at ${EINSTUFUNG_CORPUS_DIR}: the picture fuzzers start from the shipped pictures alone")
  endif()
  set(shipped_emf schule.emf flowers.emf phone.emf man.emf cakes.emf)
  set(shipped_wmf dancers2.wmf)
  # Qt keeps the fontconfig patterns of every font family it has looked up
  # for the rest of the process; those are not leaks of the picture code.
  set(lsan_supp ${CMAKE_CURRENT_BINARY_DIR}/picture_fuzz_lsan.supp)
  file(WRITE ${lsan_supp} "leak:libfontconfig.so\n")
  foreach(kind emf wmf)
    set(work ${CMAKE_CURRENT_BINARY_DIR}/${kind}_fuzz_corpus)
    file(MAKE_DIRECTORY ${work})
    list(TRANSFORM shipped_${kind} PREPEND ${DATA_DIR}/ OUTPUT_VARIABLE shipped)
    add_test(NAME fuzz_${kind}_seeds COMMAND ${CMAKE_COMMAND} -E copy ${shipped} ${work})
    set_tests_properties(fuzz_${kind}_seeds PROPERTIES FIXTURES_SETUP fuzz_${kind}_seeds)
    add_test(NAME fuzz_${kind}
      COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen LSAN_OPTIONS=suppressions=${lsan_supp}
              $<TARGET_FILE:${kind}_fuzz> -max_total_time=30 -rss_limit_mb=1024 -timeout=10
              -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/${kind}_
              ${work} ${seeds_${kind}})
    set_tests_properties(fuzz_${kind} PROPERTIES TIMEOUT 120 FIXTURES_REQUIRED fuzz_${kind}_seeds)
  endforeach()
endif()
