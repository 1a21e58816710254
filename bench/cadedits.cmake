gemra_add_bench(cadedits_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/cadedits.cpp LIBS gemra_document)
target_compile_definitions(cadedits_bench PRIVATE GEMRA_BENCH_LANG="${CMAKE_BINARY_DIR}/bin/Lang")
