# The designer's settings file: profile reads, the settings built from them,
# and a write over whatever the file held.
if(TARGET zeldesk_core)
  zel_fuzz(NAME fuzz_designer_profile SOURCES ${CMAKE_CURRENT_LIST_DIR}/designer_profile_fuzz.cpp LIBS zeldesk_core)
endif()
