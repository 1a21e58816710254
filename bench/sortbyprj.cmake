gemra_add_bench(sortbyprj_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/sortbyprj.cpp LIBS gemra)
