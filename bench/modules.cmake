gemra_add_module(BenchTools SOURCES ${CMAKE_CURRENT_LIST_DIR}/modules/BenchTools.cpp OUTPUT_DIR ${CMAKE_BINARY_DIR}/bench/xmq)
gemra_add_bench(modules_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/modules.cpp LIBS gemra)
add_dependencies(modules_bench gemra_resources BenchTools)
target_compile_definitions(modules_bench PRIVATE BENCH_XMQ_DIR="${CMAKE_BINARY_DIR}/bench/xmq")
