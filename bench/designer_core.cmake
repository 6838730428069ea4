# The designer's read of a definition into its model and write back, next to
# the library's own read and write of the same file.
if(TARGET zeldesk_testing AND TARGET zeldlib)
  zel_bench(NAME bench_designer_core SOURCES ${CMAKE_CURRENT_LIST_DIR}/designer_core_bench.cpp LIBS zeldesk_testing)
  add_dependencies(bench_designer_core zeldlib)
endif()
