# Route layout over arbitrary header, node and route arrays.
if(TARGET zeldlib_static)
  zel_fuzz(NAME fuzz_calcpath SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_calcpath.cpp LIBS zeldlib_static)
endif()
