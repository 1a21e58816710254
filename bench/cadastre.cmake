# Parcel processing (its line-network cuts and the whole run) on a map of 100,000 parcels, against R-tree floors.
gemra_add_bench(cadastre_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/cadastre.cpp LIBS gemra)
add_dependencies(cadastre_bench gemra_resources)
