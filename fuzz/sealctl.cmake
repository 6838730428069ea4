# Exchange files reach TQStamp's reading of the approval log.
if(TARGET zelcseal_static)
  zel_fuzz(NAME fuzz_stamplog SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_stamplog.cpp LIBS zelcseal_static)
endif()
