gemra_add_bench(pardel_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/pardel.cpp LIBS drdhost)
target_compile_definitions(pardel_bench PRIVATE PARDEL_BENCH_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
add_dependencies(pardel_bench tsdrvPardel)
