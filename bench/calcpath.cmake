# Route layout over generated routes of 10 to 2,000 nodes.
if(TARGET zeldlib_static)
  zel_bench(NAME bench_calcpath SOURCES ${CMAKE_CURRENT_LIST_DIR}/calcpath_bench.cpp LIBS zeldlib_static)
endif()
