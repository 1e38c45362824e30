// RANDOMIO: a form's data file (base name + ".DAT") read and written record by record
// through the record buffer, with the notes file (base name + ".NOT") of its notes field.
#pragma once

#include <cstdint>
#include <string_view>

#include "forms/formdef.h"

namespace kalmira::forms {

// Opens (creating when missing) the data file with the record length of the first page
// header and, when the first page has a notes field, the notes file. The handles go into
// the first header's FileNum and Aux (-1 when a file could not be opened). False when a
// file could not be opened.
bool OpenFormFile(std::string_view baseName, FormText& texts, FieldTable& fields);

// Reads record n (from 1) into the record buffer; beyond the end of the file the buffer
// becomes all zero bytes. The notes field's text is read from the notes file.
bool ReadFormRecord(std::int32_t n, FormText& texts, const FieldTable& fields);

// Writes the notes field's text to the notes file and its position into the record
// buffer, then writes the buffer as record n.
bool WriteFormRecord(std::int32_t n, FormText& texts, const FieldTable& fields);

// Closes both files by the handles in the first header and sets them to -1.
void CloseFormFile(FieldTable& fields);

}  // namespace kalmira::forms
