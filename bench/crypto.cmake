lumaro_bench(crypto_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/crypto_bench.cpp LINKS lumaro_crypto)
