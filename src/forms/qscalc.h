// QSCALC: calculated fields. Formulas name fields; preparing them turns each name into
// a 23-character reference token; recalculation evaluates the formulas that depend on a
// changed field, stores and shows their results, and follows their own dependants.
#pragma once

#include <string>
#include <string_view>

#include "forms/formdef.h"

namespace kalmira::forms {

inline constexpr int kTokenLength = 23;

// "F" + the number text of the field index (with its leading blank), blank padded to 23.
std::string ReferenceToken(int fieldIndex);

// Replaces every whole-word occurrence of a field name (exact case) by its token.
std::string PrepareFormula(std::string_view formula, const FieldTable& fields);

// Recalculates, stores and redisplays every field whose formula refers to field n, and
// their dependants in turn. A field already being recalculated further up is not
// entered again, so formulas that refer to each other end.
void RecalcDependants(const FormState& state, int n, FormText& texts, const FieldTable& fields);

// Evaluates a numeric expression. On an error the result is 0 and a "%" is put in
// front of expr.
void EvaluateExpression(std::string& expr, double& result);

// Convenience form: the value of the expression (0 on an error).
double Evaluate(std::string_view expr);

}  // namespace kalmira::forms
