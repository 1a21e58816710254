gemra_add_bench(gsi_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/gsi.cpp LIBS drdhost)
target_compile_definitions(gsi_bench PRIVATE GSI_BENCH_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
add_dependencies(gsi_bench tsdrvOrvikB)
