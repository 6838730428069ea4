# Shift-JIS text from files reaches the host's decoder and text drawing.
if(TARGET cchost)
  zel_fuzz(NAME fuzz_sjis SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_sjis.cpp LIBS cchost)
endif()
