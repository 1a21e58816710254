# The map extract confirmed into the field book and the proposal adapted onto it, on the cadastre
# benchmarks' map of 100,000 parcels, against floors in the same run.
gemra_add_bench(cadtransfers_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/cadtransfers.cpp LIBS gemra)
add_dependencies(cadtransfers_bench gemra_resources)
