# Stored numbering settings and last numbers that ZELSERV parses.
if(TARGET zelserv_static)
  zel_fuzz(NAME fuzz_numbering SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_numbering.cpp LIBS zelserv_static ledra)
endif()
