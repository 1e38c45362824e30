// Comma-separated values (RFC 4180): the reader of price lists and the writer of the
// exports and the mix analysis. Text here is UTF-8; converting to and from the code page
// of the data files is the caller's part.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace kalmira::data::csv {

// One record of a CSV text: the line it starts on (from 1) and its fields. A record that
// breaks the quoting rules has a non-empty error and the fields read up to the fault;
// reading goes on at the next line.
struct Row {
  int line = 0;
  std::vector<std::string> fields;
  std::string error;
};

// Every record of the text, in order. Records end at CR LF, LF or CR outside quotes; a
// quoted field may hold commas, doubled quotes and line breaks. Empty lines are left
// out, and so is a UTF-8 byte-order mark at the start.
std::vector<Row> Parse(std::string_view text);

// The field as written: in double quotes, its quotes doubled, when it holds a comma, a
// quote or a line break; as it stands otherwise.
void AppendField(std::string& out, std::string_view text);
// The fields separated by commas, ended by CR LF.
void AppendRow(std::string& out, std::initializer_list<std::string_view> fields);
void AppendRow(std::string& out, const std::vector<std::string>& fields);

// A number in plain decimal with a "." point and the given places, rounded as the
// screens' masks round it: no "$", no thousands commas, no exponent. Empty for no number.
std::string Decimal(double value, int places);
std::string Decimal(float value, int places);
void AppendDecimal(std::string& out, double value, int places);
void AppendDecimal(std::string& out, float value, int places);
// The digits of the value's number text down to the given place (0 to 11) as one whole
// number, rounded as the masks round them (up from a first dropped digit of 5), with the
// text's sign: the figure a mask of that many places shows. False for no number and for
// more than 18 digits.
bool RoundedDigits(double value, int places, bool& negative, std::uint64_t& q);
bool RoundedDigits(float value, int places, bool& negative, std::uint64_t& q);

// The same written at at, for text made in one buffer: true, at moved past the number,
// for the most values (at most kDecimalRoom bytes); false, nothing written, for those
// only AppendDecimal writes (beyond about 10^14, or of more places than the value's
// digits can tell).
inline constexpr std::size_t kDecimalRoom = 48;
bool WriteDecimal(char*& at, double value, int places);
bool WriteDecimal(char*& at, float value, int places);
// A day number as YYYY-MM-DD; empty for the invalid date, a blank date or a day no date
// text can show.
std::string IsoDate(std::int16_t day);

}  // namespace kalmira::data::csv
