# Included by export/CMakeLists.txt after zeruba_export is defined: generates the C++
# rate tables of the declining-balance schedule from data/declining_balance_rates.csv
# at build time, so that the CSV stays the only place the rates are written.
set(ZERUBA_RATE_CSV ${CMAKE_CURRENT_LIST_DIR}/data/declining_balance_rates.csv)
set(ZERUBA_RATE_GENERATOR ${CMAKE_CURRENT_LIST_DIR}/GenerateRateTables.cmake)
set(ZERUBA_RATE_SOURCE ${CMAKE_CURRENT_BINARY_DIR}/depreciation/DecliningBalanceRateData.cpp)
add_custom_command(
    OUTPUT ${ZERUBA_RATE_SOURCE}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${ZERUBA_RATE_CSV} -DOUTPUT=${ZERUBA_RATE_SOURCE} -P ${ZERUBA_RATE_GENERATOR}
    DEPENDS ${ZERUBA_RATE_CSV} ${ZERUBA_RATE_GENERATOR}
    COMMENT "Generating the declining-balance rate tables"
    VERBATIM)
target_sources(zeruba_export PRIVATE ${ZERUBA_RATE_SOURCE})
