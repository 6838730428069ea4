# Exchange files reach TQForm's loader, section readers and result writer;
# definition files reach its design-time loader.
if(TARGET zelcform_static)
  zel_fuzz(NAME fuzz_exchange SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_exchange.cpp LIBS zelcform_static)
  zel_fuzz(NAME fuzz_fmdfields SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_fmdfields.cpp LIBS zelcform_static)
endif()
