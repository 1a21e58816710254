gemra_add_bench(jobimport_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/jobimport.cpp LIBS fldbk_core drdhost gemra_document)
target_compile_definitions(jobimport_bench PRIVATE JOBIMPORT_BENCH_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
add_dependencies(jobimport_bench tsdrvOrvikB fldbk_lang)
