# libledra next to the same work done directly in SQLite.
if(TARGET ledra AND TARGET ledra_testing)
  zel_bench(NAME bench_ledra SOURCES ${CMAKE_CURRENT_LIST_DIR}/ledra_bench.cpp
    LIBS ledra_testing ledra SQLite::SQLite3)
endif()
