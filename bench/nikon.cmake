gemra_add_bench(nikon_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/nikon.cpp LIBS drdhost)
target_compile_definitions(nikon_bench PRIVATE NIKON_BENCH_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
add_dependencies(nikon_bench tsdrvNikon)
