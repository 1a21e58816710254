gemra_add_bench(hatchview_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/hatchview.cpp LIBS gemra_cadengine)
target_compile_definitions(hatchview_bench PRIVATE
  GEMRA_PATTERN_FOLDER="${CMAKE_SOURCE_DIR}/resources/to_doc_folder/Symbols/Predefined")
