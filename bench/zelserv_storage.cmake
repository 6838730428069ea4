# Definition storage, layout copies and view paging next to the same bytes
# moved directly in SQLite.
if(TARGET zelserv AND TARGET ledra_testing)
  zel_bench(NAME bench_zelserv_storage SOURCES ${CMAKE_CURRENT_LIST_DIR}/zelserv_storage_bench.cpp
    LIBS zelserv zelserv_sample ledra_testing ledra SQLite::SQLite3)
endif()
