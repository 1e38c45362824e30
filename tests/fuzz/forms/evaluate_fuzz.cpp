// Arbitrary formulas and field texts through the evaluator and the recalculation of a
// small form: every input must end with a finite value, without a crash or a hang.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "forms/qscalc.h"
#include "forms/recordio.h"

using namespace kalmira::forms;

namespace {

FieldDef Field(int pos, int left, int right, int storeLen, int type, const char* name) {
  FieldDef f;
  f.Position = static_cast<std::int16_t>(pos);
  f.Row = 30;  // off the screen
  f.LeftCol = static_cast<std::int16_t>(left);
  f.RightCol = static_cast<std::int16_t>(right);
  f.StoreLen = static_cast<std::int16_t>(storeLen);
  f.FieldType = static_cast<std::int16_t>(type);
  f.FieldName = name;
  f.MinValue = -1e300;
  f.MaxValue = 1e300;
  f.Decimals = 2;
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);

  std::string expr = input;
  double result = 0;
  EvaluateExpression(expr, result);
  if (!std::isfinite(result)) std::abort();
  if (expr != input && expr != "%" + input) std::abort();

  // A form whose fields refer to each other: the input's first line is a text field's
  // text, the second A's formula, the rest B's formula.
  std::size_t a = input.find('\n');
  std::string text = input.substr(0, a);
  std::string rest = a == std::string::npos ? std::string() : input.substr(a + 1);
  std::size_t b = rest.find('\n');
  std::string formulaA = rest.substr(0, b);
  std::string formulaB = b == std::string::npos ? std::string() : rest.substr(b + 1);

  FieldTable fields(5);
  fields[0].Position = 4;
  fields[0].Row = 40;
  fields[1] = Field(1, 1, 20, 20, kText, "T");
  fields[2] = Field(21, 1, 8, 8, kDouble, "A");
  fields[3] = Field(29, 1, 8, 4, kSingle, "B");
  fields[4] = Field(33, 1, 20, 0, kText, "L");
  FormText texts(4, 3);
  texts(0, 0) = std::string(40, ' ');
  for (int i = 1; i <= 4; ++i) texts(i, 0) = std::string(fields[i].Width(), ' ');
  texts(1, 0) = text.substr(0, 20);
  texts(1, 0).resize(20, ' ');
  StoreField(1, texts, fields);
  texts(2, 2) = PrepareFormula(formulaA, fields);
  texts(3, 2) = PrepareFormula(formulaB, fields);
  texts(4, 2) = PrepareFormula(formulaB + " + T + A", fields);
  FormState state;
  for (int n = 1; n <= 4; ++n) RecalcDependants(state, n, texts, fields);
  return 0;
}
