# Form numbers under contention next to the same increments on one SQLite row.
if(TARGET zelserv AND TARGET ledra_testing)
  zel_bench(NAME bench_numbering SOURCES ${CMAKE_CURRENT_LIST_DIR}/numbering_bench.cpp
    LIBS zelserv ledra_testing ledra SQLite::SQLite3)
endif()
