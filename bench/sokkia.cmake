gemra_add_bench(sokkia_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/sokkia.cpp LIBS drdhost)
target_compile_definitions(sokkia_bench PRIVATE SOKKIA_BENCH_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
add_dependencies(sokkia_bench tsdrvSokkia)
