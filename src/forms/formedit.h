// FORMEDIT: the one editor behind every form. Each call performs one step: it looks at
// the keyboard and the mouse once, handles at most one key or click, keeps the screen
// and the record buffer up to date and returns; the calling module reacts to FormState
// between the calls.
#pragma once

#include "console/video.h"
#include "forms/formdef.h"

namespace kalmira::forms {

// The action argument: start (0 or 1), continue without redrawing (the current field is
// entered again), normal step. The editor sets 3 after starting and 1 when it moves to
// another page, so that the next call draws that page.
inline constexpr int kFormStart = 1;
inline constexpr int kFormContinue = 2;
inline constexpr int kFormStep = 3;

// Packs every field of the table from its text into the record buffer as starting the
// form does: texts brought to their width, mask characters put in, numbers reformatted;
// storing errors are ignored.
void PackFields(FormText& texts, const FieldTable& fields);

// One step of the editor on the form (texts, fields). The colour set is passed on to
// the pick list of list-choice fields. The key read does not spin: without input it
// returns after one clock tick.
void FormEdit(FormText& texts, FieldTable& fields, FormState& state, const console::ColourSet& colours,
              int& action);

}  // namespace kalmira::forms
