gemra_add_bench(cadengine_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/cadengine.cpp LIBS gemra_cadengine)
