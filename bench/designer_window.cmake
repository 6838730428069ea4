# Start-up of the designer's main window on a large definition: read, lay
# out, place and draw, up to the first complete paint of the canvas.
if(TARGET zeldesk_window AND TARGET zeldesk_testing AND TARGET zeldlib)
  zel_bench(NAME bench_designer_window SOURCES ${CMAKE_CURRENT_LIST_DIR}/designer_window_bench.cpp
    LIBS zeldesk_window zeldesk_testing)
  foreach(t zeldlib zelpoint zellink)
    if(TARGET ${t})
      add_dependencies(bench_designer_window ${t})
    endif()
  endforeach()
endif()
