if(TARGET zeldlib)
  zel_bench(NAME bench_zeldlib SOURCES ${CMAKE_CURRENT_LIST_DIR}/zeldlib_bench.cpp LIBS zeldlib zelcommon)
endif()
