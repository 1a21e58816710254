gemra_add_bench(tabdrv_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/tabdrv.cpp LIBS gemra_document Qt6::Widgets)
add_dependencies(tabdrv_bench gemra_resources tabdrv)
