# Readers of platform bytes in ZELSERV's lists: server list blocks, view
# formats, summary buffers and the directory search callback.
if(TARGET zelserv_static)
  zel_fuzz(NAME fuzz_zelserv_lists SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_zelserv_lists.cpp
    LIBS zelserv_static ledra INCLUDES ${CMAKE_SOURCE_DIR}/server/zelserv)
endif()
