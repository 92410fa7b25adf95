# Turns data/declining_balance_rates.csv into the C++ rate tables of the
# declining-balance schedule. Run as a script:
#   cmake -DINPUT=<csv> -DOUTPUT=<cpp> -P GenerateRateTables.cmake
#
# The file is checked strictly, because every cell ends up on a tax return: the
# header must be the expected one, the useful lives must run 2, 3, ... 100 without a
# gap, rates and revised rates must be written with exactly three decimals and
# guarantee rates with exactly five. Each cell becomes an integer (thousandths or
# hundred-thousandths) by dropping the decimal point, so no value passes through
# binary floating point. Rows 0 and 1 are added with zero in every cell.

cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED INPUT OR NOT DEFINED OUTPUT)
    message(FATAL_ERROR "GenerateRateTables.cmake needs -DINPUT=<csv> -DOUTPUT=<cpp>")
endif()

set(expected_header "useful_life,rate_250,revised_250,guarantee_250,rate_200,revised_200,guarantee_200")
set(first_life 2)
set(last_life 100)

file(STRINGS "${INPUT}" lines)
list(LENGTH lines line_count)
if(line_count EQUAL 0)
    message(FATAL_ERROR "${INPUT}: the file is empty")
endif()
list(POP_FRONT lines header)
string(STRIP "${header}" header)
if(NOT header STREQUAL expected_header)
    message(FATAL_ERROR "${INPUT}: unexpected header \"${header}\", expected \"${expected_header}\"")
endif()

# Checks one cell against "d.ddd" (decimals 3) or "d.ddddd" (decimals 5) and returns
# it as an integer text without leading zeros.
function(cell_to_integer cell decimals life column out_var)
    set(fraction_length 0)
    if(cell MATCHES "^([0-9])\\.([0-9]+)$")
        set(whole "${CMAKE_MATCH_1}")
        set(fraction "${CMAKE_MATCH_2}")
        string(LENGTH "${fraction}" fraction_length)
    endif()
    if(NOT fraction_length EQUAL decimals)
        message(FATAL_ERROR
            "${INPUT}: useful life ${life}, column ${column}: \"${cell}\" is not a value with ${decimals} decimals")
    endif()
    # math() reads digits with leading zeros as decimal ("0500" is 500).
    math(EXPR value "${whole}${fraction}" OUTPUT_FORMAT DECIMAL)
    set(${out_var} ${value} PARENT_SCOPE)
endfunction()

# The cells after the useful life: their column names and decimal places.
set(cell_indexes 1 2 3 4 5 6)
set(cell_columns rate_250 revised_250 guarantee_250 rate_200 revised_200 guarantee_200)
set(cell_decimals 3 3 5 3 3 5)

set(rows "")
set(next_life ${first_life})
set(line_number 1)
foreach(line IN LISTS lines)
    math(EXPR line_number "${line_number} + 1")
    string(STRIP "${line}" line)
    if(line STREQUAL "")
        continue()
    endif()
    string(REPLACE "," ";" cells "${line}")
    list(LENGTH cells cell_count)
    if(NOT cell_count EQUAL 7)
        message(FATAL_ERROR "${INPUT}:${line_number}: ${cell_count} cells, expected 7")
    endif()
    list(GET cells 0 life)
    if(NOT life MATCHES "^[0-9]+$" OR NOT life EQUAL next_life)
        message(FATAL_ERROR "${INPUT}:${line_number}: useful life \"${life}\", expected ${next_life}")
    endif()
    set(values "")
    foreach(index column decimals IN ZIP_LISTS cell_indexes cell_columns cell_decimals)
        list(GET cells ${index} cell)
        cell_to_integer("${cell}" ${decimals} ${life} ${column} value)
        list(APPEND values ${value})
    endforeach()
    list(GET values 0 r250)
    list(GET values 1 v250)
    list(GET values 2 g250)
    list(GET values 3 r200)
    list(GET values 4 v200)
    list(GET values 5 g200)
    string(APPEND rows "    {${life}, {${r250}, ${v250}, ${g250}}, {${r200}, ${v200}, ${g200}}},\n")
    math(EXPR next_life "${next_life} + 1")
endforeach()
math(EXPR expected_end "${last_life} + 1")
if(NOT next_life EQUAL expected_end)
    math(EXPR last_read "${next_life} - 1")
    message(FATAL_ERROR "${INPUT}: the useful lives end at ${last_read}, expected ${last_life}")
endif()

set(content "// Generated from declining_balance_rates.csv by GenerateRateTables.cmake; do not edit.
#include \"export/depreciation/DecliningBalanceRates.h\"

namespace zeruba::exporting::depreciation::detail {

const std::array<TRateTableRow, kRateTableRows> kRateTableData{{
    {0, {0, 0, 0}, {0, 0, 0}},
    {1, {0, 0, 0}, {0, 0, 0}},
${rows}}};

} // namespace zeruba::exporting::depreciation::detail
")

file(WRITE "${OUTPUT}" "${content}")
