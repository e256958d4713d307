// Field decoders: they turn field texts cut from a raw record into values.
// A decoder reports bad text only by clearing *parse_ok; it never sets it.
#ifndef VORIZE_PARSE_DECODERS_H_
#define VORIZE_PARSE_DECODERS_H_

#include <cstdint>
#include <string_view>

#include "platform/platform.h"
#include "util/fixed_text.h"

namespace vorize {

using DateText = FixedText<6>;    // YYMMDD
using DigitText = FixedText<24>;  // digits of a number

int32_t DecodeInteger(std::string_view field, bool* parse_ok);
double DecodeCost(std::string_view field, bool* parse_ok);
// Year column 0: the year comes from today's date on `os` (a month after
// today's month is last year's).
void DecodeCallDate(platform::Platform& os, std::string_view line,
                    uint8_t year_column, uint8_t month_column,
                    uint8_t day_column, DateText* date, bool* parse_ok);
void DecodeTimeOfDay(std::string_view line, uint8_t hour_column,
                     uint8_t hour_length, uint8_t minute_column,
                     uint8_t minute_length, uint8_t ampm_column,
                     uint16_t* minutes, bool* parse_ok);
void DecodeDuration(std::string_view line, uint8_t hour_column,
                    uint8_t hour_length, uint8_t minute_column,
                    uint8_t minute_length, uint8_t second_column,
                    uint8_t second_length, int32_t* seconds, bool* parse_ok);
void ExtractDigits(std::string_view text, int32_t start_column, int32_t count,
                   DigitText* digits);
void MatchFieldText(std::string_view line, uint8_t column,
                    std::string_view marker, bool* match);
void ShiftDateBack(DateText* date, int32_t days);

}  // namespace vorize

#endif  // VORIZE_PARSE_DECODERS_H_
