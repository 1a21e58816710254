gemra_add_bench(pointsonentities_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/pointsonentities.cpp LIBS gemra)
