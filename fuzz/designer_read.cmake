# The designer's read of a definition file (and the save of what it read).
if(TARGET zeldesk_testing AND TARGET zeldlib_static)
  zel_fuzz(NAME fuzz_designer_read SOURCES ${CMAKE_CURRENT_LIST_DIR}/designer_read_fuzz.cpp
           LIBS zeldesk_testing zeldlib_static)
endif()
