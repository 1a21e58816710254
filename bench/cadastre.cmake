# Parcel processing's line-network cuts on a map of 100,000 parcels, against an R-tree floor.
gemra_add_bench(cadastre_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/cadastre.cpp LIBS gemra)
add_dependencies(cadastre_bench gemra_resources)
