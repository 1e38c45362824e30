// Comma-separated values (RFC 4180) as spreadsheets read them.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace kalmira::data::csv {

// The field as written: in double quotes, its quotes doubled, when it holds a comma, a
// quote or a line break; as it stands otherwise.
void AppendField(std::string& out, std::string_view text);
// The fields separated by commas, ended by CR LF.
void AppendRow(std::string& out, std::initializer_list<std::string_view> fields);

// A number in plain decimal with a "." point and the given places: no "$", no
// thousands commas, no exponent, never "-0.00". Empty for no number.
std::string Decimal(double value, int places);

}  // namespace kalmira::data::csv
