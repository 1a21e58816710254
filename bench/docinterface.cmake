gemra_add_bench(docinterface_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/docinterface.cpp LIBS gemra)
add_dependencies(docinterface_bench gemra_resources)
