# The form generator's reading of caller-supplied field records.
if(TARGET zelgen_static)
  zel_fuzz(NAME fuzz_zelgen_fields SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_zelgen_fields.cpp LIBS zelgen_static ledra)
endif()
