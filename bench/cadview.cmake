gemra_add_bench(cadview_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/cadview.cpp LIBS gemra_cadengine)
