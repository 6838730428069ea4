# Full redraw of a route canvas: node boxes and route labels painted offscreen.
if(TARGET zelpoint AND TARGET zellink AND TARGET cchost)
  zel_bench(NAME bench_diagram SOURCES ${CMAKE_CURRENT_LIST_DIR}/diagram_bench.cpp LIBS cchost Qt6::Widgets)
  add_dependencies(bench_diagram zelpoint zellink)
endif()
