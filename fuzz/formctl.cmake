# Exchange files reach TQForm's loader, section readers and result writer.
if(TARGET zelcform_static)
  zel_fuzz(NAME fuzz_exchange SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_exchange.cpp LIBS zelcform_static)
endif()
