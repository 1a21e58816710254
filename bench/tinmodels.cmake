gemra_add_bench(tinmodels_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/tinmodels.cpp LIBS gemra)
add_dependencies(tinmodels_bench gemra_resources)
