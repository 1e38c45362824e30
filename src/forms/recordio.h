// Record buffer I/O: packing field texts into the record buffer FormText(0, 0) in
// their stored form, unpacking them back into formatted texts, showing field texts,
// and reading typed numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "forms/formdef.h"

namespace kalmira::forms {

// Blank values stored for empty numeric and date fields.
inline constexpr std::int16_t kBlankInteger = -32767;
inline constexpr std::int32_t kBlankLong = -2147483647;
inline constexpr std::uint32_t kBlankSingleBits = 0xFF7FFFFDu;
inline constexpr std::uint64_t kBlankDoubleBits = 0xFFEFFFFFFFFFFFE2ull;
float BlankSingle();
double BlankDouble();

// StoreField results.
inline constexpr int kStored = 0;
inline constexpr int kOutOfRange = -1;
inline constexpr int kInvalidDate = -2;

// The text a blank date field shows.
inline constexpr std::string_view kEmptyDate = "  -  -19  ";

// Bytes a field occupies in the record buffer by its effective type (text types:
// StoreLen; buttons and unstored texts: 0).
int StoredWidth(const FieldDef& f);

// Validates field i's text and packs it into the record buffer, reformatting numeric
// texts: kStored, kOutOfRange or kInvalidDate. The buffer is unchanged unless kStored.
int StoreField(int i, FormText& texts, const FieldTable& fields);

// Sets the texts of fields first .. last from the record buffer (first below 1 counts
// as 1, last 0 means the last field of the table; page headers are skipped).
void UnpackFields(int first, int last, FormText& texts, const FieldTable& fields);

// Writes the texts of fields first .. last (same bounds) at their places with attribute
// 255; buttons and notes fields are not written. Hides the text cursor.
void ShowFields(int first, int last, const FormText& texts, const FieldTable& fields);

// Reads a typed number; false when the text is not a number (value then 0).
bool ParseNumber(std::string_view text, double& value);

// The display mask of a numeric field of the given width, decimals (>= 0) and type.
std::string NumberMask(int width, int decimals, int type);

// The field text of a numeric value: masked (or free format when Decimals < 0), with
// the currency sign for type 10, exactly the field's width.
std::string FormatFieldValue(double value, const FieldDef& f);

// The stored numeric value of a field of type 3, 4, 5, 6, 10, 18 or 19 (effective
// type); blank is set when it holds the type's blank value. Other types give 0.
double ReadStoredNumber(const FormText& texts, const FieldDef& f, bool& blank);

// Writes a calculated value at the field's position: 3, 6, 19 the largest whole number
// not above it (2 bytes), 18 the nearest whole number, halves to even (4 bytes), 4 the
// nearest single, 5 and 10 the double; other types nothing.
void WriteStoredNumber(FormText& texts, const FieldDef& f, double value);

// Little-endian access to the record buffer at a 0-based offset; reads beyond the end
// give zero bytes and writes beyond the end are dropped.
void PutBytes(std::string& buffer, int offset, const void* data, int count);
void GetBytes(const std::string& buffer, int offset, void* data, int count);

}  // namespace kalmira::forms
