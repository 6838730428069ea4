if(TARGET zeldlib_static)
  zel_fuzz(NAME fuzz_zeldget SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_zeldget.cpp LIBS zeldlib_static)
endif()
