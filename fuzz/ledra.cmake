# Readers of outside bytes in libledra: server descriptions, the configuration
# and ini files, and stored view designs, text lists and selections.
if(TARGET ledra_static)
  zel_fuzz(NAME fuzz_ledra_desc SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_ledra_desc.cpp LIBS ledra_static)
  zel_fuzz(NAME fuzz_ledra_conf SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_ledra_conf.cpp LIBS ledra_static)
  zel_fuzz(NAME fuzz_ledra_records SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_ledra_records.cpp LIBS ledra_static)
endif()
