/*
 * Checks the expression evaluator, the preparation of formulas and the recalculation of fields
 * that depend on others. The evaluator tests pass plain texts and compare numbers. The
 * recalculation tests work on the stock item form or on small forms built by CodeForm: a text is
 * stored into the record, RecalcDependants is called with the number of the changed field, and the
 * outcome is read back from the record, the field texts or the screen. Set only stores, so a test
 * has to call RecalcDependants itself before it looks at a result.
 */
#include "forms/qscalc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "console/dates.h"
#include "console/video.h"
#include "forms/recordio.h"
#include "stock/stock_form_def.h"

namespace kalmira::forms {
namespace {

struct EvalCase {
  const char* expr;
  double value;
};

// Results of the text-substituting evaluator, including those where it differs from an
// ordinary parser (left-to-right powers, the sign taken into a power's base, results
// written back as number texts, constants in exact case).
TEST(EvaluateExpression, Values) {
  // 2^3^2 is (2^3)^2 = 64, where the usual right-to-left reading gives 512, and 2*-3^2 is 2 *
  // (-3)^2 = 18. In 7.6\2 the left operand is first rounded to 8, hence 4 and not 3. True is -1
  // and the logical words work on bits, so NOT 5 is -6 and 6 AND 3 is 2. Unknown words count as 0,
  // and an operator with nothing after it is dropped.
  const EvalCase cases[] = {
      {"2^3^2", 64},
      {"2*-3", -6},
      {"10-2-3", 5},
      {"7 MOD 3", 1},
      {"-7 MOD 3", -1},
      {"7\\2", 3},
      {"7.6\\2", 4},
      {"3!", 6},
      {"3!!", 720},
      {"1E+2+1", 101},
      {"2*-3^2", 18},
      {"-2^2", 4},
      {"5-3*2", -1},
      {"2E+3*4", 8000},
      {"-5+3", -2},
      {"1+2*3", 7},
      {"(1+2)*3", 9},
      {"((2))", 2},
      {"2^-1", 0.5},
      {"10/4", 2.5},
      {"12 / 1 / 25 / (80 / 100.00)", 0.6},
      {"0.1+0.2-0.3", 0},
      {"--5", 5},
      {"2*+3", 6},
      {"ABS-5", 5},
      {"ABS(2-7)*2", 10},
      {"NOT 0", -1},
      {"NOT 5", -6},
      {"6 AND 3", 2},
      {"4 OR 1", 5},
      {"2<3 AND 3<4", -1},
      {"1=1", -1},
      {"2>3", 0},
      {"1+1=2", -1},
      {"\"A\"<\"B\"", -1},
      {"\"ROSE\"=\"ROSE\"", -1},
      {"\"rose\"=\"ROSE\"", -1},  // "e" inside quotes stays,
      {"\"B\">\"AB\"", -1},
      {"SQR 16", 4},
      {"SQR(9)+1", 4},
      {"LOG 1", 0},
      {"CLG 1000", 3},
      {"EXP 0", 1},
      {"SIN 0", 0},
      {"COS 0", 1},
      {"ATN 1*4", 3.141592653589793},
      {"PI", 3.141592653589793},
      {"e", 2.718281828459045},
      {"2*pi", 0},  // "pi" is no constant; upper-cased later it is an unknown word
      {"E", 0},
      {"1E2", 100},
      {"-.5", -0.5},
      {"", 0},
      {"()", 0},
      {"ROSES", 0},
      {"5-", 5},
      {"2.5+", 2.5},
  };
  for (const auto& c : cases) {
    std::string expr = c.expr;
    // Starts at a value that no case expects, so a result that was never written shows up as a
    // failure.
    double result = -12345;
    EvaluateExpression(expr, result);
    // The tolerance is relative above 1 and absolute below it: 8e-9 for the value 8000, but 1e-12
    // for 0.5 or 0.
    EXPECT_NEAR(result, c.value, 1e-12 * std::max(1.0, std::fabs(c.value))) << c.expr;
    EXPECT_EQ(expr, c.expr) << "no error expected";
  }
}

// A right operand takes one point wherever it stands, also after its exponent, so the
// digits after that point belong to the operand and do not stay behind in the text.
TEST(EvaluateExpression, RightOperandTakesOnePointAlsoAfterItsExponent) {
  // 1E2.5 is read as 100, so twice that is 200 and its root is 10.
  const EvalCase cases[] = {
      {"1+2E3.5", 2001},     // operand 2E3.5, value 2000
      {"2*1E2.5", 200},
      {"SQR1E2.5", 10},
      {"1+2.5E1.5", 26.5},   // a second point ends the operand 2.5E1; ".5" joins the sum
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(Evaluate(c.expr), c.value) << c.expr;
}

TEST(EvaluateExpression, ErrorsGiveZeroAndMarkTheText) {
  // 5\0.4 fails because the divisor is rounded to 0 before the division. 171! is the first
  // factorial too large for a double. An error inside parentheses fails the whole expression, as
  // (1/0)+1 shows, and a text that already starts with a percent sign gets a second one.
  const char* errors[] = {
      "(2",       "2)",        ")2(",      "SQR-4",    "SQR(-4)",   "1/0",       "5\\0",
      "5 MOD 0",  "5\\0.4",    "LOG 0",    "LOG(-1)",  "CLG 0",     "171!",      "12345!",
      "^2",       "*2",        "=2",       "1D+308*10", "(1/0)+1",  "2+(3*(1/0))", "%5",
      "EXP 1000", "10^400",    "NOT 1E10", "1E10 AND 1", "ARCSIN 2", "ARCTANH 1", "ARCSECH 0",
  };
  for (const char* e : errors) {
    std::string expr = e;
    // A nonzero start proves that the 0 is really written on failure.
    double result = 99;
    EvaluateExpression(expr, result);
    EXPECT_EQ(result, 0) << e;
    EXPECT_EQ(expr, std::string("%") + e) << e;
  }
}

TEST(EvaluateExpression, QuotedConstantsAndToday) {
  // The first "PI" lies inside quotes, so the constant is left alone and the texts compare.
  EXPECT_EQ(Evaluate("\"PI\"=\"PI\""), -1);
  EXPECT_EQ(Evaluate("@TODAY"), console::TodayDay());
  EXPECT_EQ(Evaluate("@TODAY+1"), console::TodayDay() + 1);
  EXPECT_EQ(Evaluate("@TODAY-@TODAY"), 0);
  EXPECT_EQ(Evaluate("3000-@TODAY"), 3000 - console::TodayDay());
}

TEST(EvaluateExpression, ArbitraryTextNeverFailsHard) {
  // Deep nesting, runs of operators and stray quotes end with a value or an error.
  std::string deep(5000, '(');
  deep += "1" + std::string(5000, ')');
  std::string expr = deep;
  double r = 1;
  EvaluateExpression(expr, r);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(expr[0], '%');
  // Which value or error these texts give is left open; the loop demands only that evaluation ends
  // with a finite number.
  for (const char* e : {"\"", "\"=", "1=\"", "++--++", "1+-+-+-2", "ANDOR", "1AND", "MOD",
                        "SINSINSIN", "!!!!", "1.2.3.4+5", "1D", "9E99999", "-", "--", "\"A\"=B"}) {
    std::string text = e;
    double v = 0;
    EvaluateExpression(text, v);
    EXPECT_TRUE(std::isfinite(v)) << e;
  }
}

// ---------------------------------------------------------------------------------------
// Preparing and recalculating, on the stock item form.

class StockRecalc : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(stock::LoadStockForm(fields, texts));
    // texts(0, 0) is the packed record of 257 bytes, texts(i, 0) the shown text of field i and
    // texts(i, 2) its prepared formula.
    texts(0, 0) = std::string(257, ' ');
    for (int i = 1; i <= 23; ++i) texts(i, 0) = std::string(fields[i].Width(), ' ');
  }
  // Pads or cuts the text to the field's width before storing it. A failed ASSERT leaves only this
  // helper, so the calling test carries on.
  void Set(int i, const std::string& text) {
    texts(i, 0) = text;
    texts(i, 0).resize(fields[i].Width(), ' ');
    ASSERT_EQ(StoreField(i, texts, fields), kStored) << text;
  }
  // Reads from the record, not from the shown text, and so sees the value before it is rounded for
  // display.
  double Stored(int i) {
    bool blank = false;
    return ReadStoredNumber(texts, fields[i], blank);
  }
  FieldTable fields;
  FormText texts;
  FormState state;
};

TEST_F(StockRecalc, PreparedUnitCostFormula) {
  // Field names have been replaced by tokens that carry the field number, while operators, spacing
  // and quoted text stay as they were.
  EXPECT_EQ(texts(16, 2), ReferenceToken(10) + " / " + ReferenceToken(6) + " / " + ReferenceToken(8) +
                              " / (" + ReferenceToken(9) + " / 100.00)");
  EXPECT_EQ(ReferenceToken(5), "F 5" + std::string(20, ' '));
  EXPECT_EQ(texts(18, 2), ReferenceToken(7) + " + \"(S) PER \" + " + ReferenceToken(5));
}

TEST_F(StockRecalc, UnitCostFollowsEveryOperand) {
  Set(6, "1");
  Set(8, "25");
  Set(9, "80");
  Set(10, "12.00");
  // 12 / 1 / 25 = 0.48, and 0.48 / (80 / 100) = 0.6.
  RecalcDependants(state, 10, texts, fields);
  EXPECT_NEAR(Stored(16), 0.6, 1e-12);
  EXPECT_EQ(texts(16, 0), "  $0.6000");

  // YIELD 0 divides by zero: the evaluator gives 0, which is stored.
  Set(9, "0");
  RecalcDependants(state, 9, texts, fields);
  EXPECT_EQ(Stored(16), 0);
  EXPECT_EQ(texts(16, 0), "  $0.0000");

  // A blank operand counts as 0 as well.
  Set(9, "");
  Set(9, "90");
  Set(6, "3");
  Set(8, "12");
  Set(10, "36");
  // 36 / 3 / 12 = 1, and 1 / (90 / 100) = 1.1111 to four decimals.
  RecalcDependants(state, 10, texts, fields);
  EXPECT_EQ(texts(16, 0), "  $1.1111");
  // Field 6 is a divisor, so leaving it blank ends in the same stored 0 as a YIELD of 0.
  Set(6, "");
  RecalcDependants(state, 6, texts, fields);
  EXPECT_EQ(Stored(16), 0);
}

TEST_F(StockRecalc, LabelsFollowTheirTexts) {
  Set(7, "stem");
  Set(5, "bunch");
  Set(4, "case");
  RecalcDependants(state, 7, texts, fields);
  EXPECT_EQ(texts(18, 0), "stem(S) PER bunch" + std::string(6, ' '));
  EXPECT_EQ(texts(20, 0), "stem   ");
  // Fields 17, 19 and 21 take their text from field 4, so they need a call of their own for that
  // field.
  RecalcDependants(state, 4, texts, fields);
  EXPECT_EQ(texts(17, 0), "case   ");
  EXPECT_EQ(texts(19, 0), "case   ");
  EXPECT_EQ(texts(21, 0), "case   ");

  Set(7, "each");
  Set(5, "dozen");
  // Fields 7 and 5 have both changed, but one call is enough for label 18: its formula is
  // evaluated as a whole and picks up both new texts. A label is also overwritten when it already
  // holds text.
  RecalcDependants(state, 5, texts, fields);
  EXPECT_EQ(texts(18, 0), "each(S) PER dozen" + std::string(6, ' '));
  Set(4, "box");
  RecalcDependants(state, 4, texts, fields);
  EXPECT_EQ(texts(17, 0), "box    ");
  // Labels store nothing: the record keeps its bytes after offset 250.
  EXPECT_EQ(texts(0, 0).size(), 257u);
}

TEST_F(StockRecalc, RecalculatedFieldsAreShownOnTheCurrentPage) {
  // Clearing first makes sure that the amount found on row 15 was drawn after this point.
  console::ClearScreen(7);
  Set(6, "1");
  Set(8, "1");
  Set(9, "100");
  Set(10, "5");
  RecalcDependants(state, 10, texts, fields);
  std::string shown;
  for (int c = 41; c <= 49; ++c) shown += static_cast<char>(console::CellChar(console::CellAt(15, c)));
  EXPECT_EQ(shown, "  $5.0000");
}

// ---------------------------------------------------------------------------------------
// Small forms built in code.

FieldDef Field(int pos, int row, int left, int right, int storeLen, int type, const char* name,
               double lo = 0, double hi = 0, int decimals = 0) {
  // MakeField takes the decimals ahead of the limits; the order is changed here so that tests can
  // leave the decimals out.
  return MakeField(pos, row, left, right, storeLen, type, name, decimals, lo, hi);
}

// A form made without a definition file. Entry 0 of fields is a header whose Position holds the
// number of fields and whose Row holds the record length, so the real fields count from 1.
struct CodeForm {
  FieldTable fields;
  FormText texts;
  FormState state;
  explicit CodeForm(std::vector<FieldDef> defs, int recordLength) {
    FieldDef header;
    header.Position = static_cast<std::int16_t>(defs.size());
    header.Row = static_cast<std::int16_t>(recordLength);
    fields.push_back(header);
    for (auto& d : defs) fields.push_back(d);
    texts.Dim(static_cast<int>(defs.size()), 3);
    texts(0, 0) = std::string(recordLength, ' ');
    for (std::size_t i = 1; i < fields.size(); ++i) texts(i, 0) = std::string(fields[i].Width(), ' ');
  }
  // Names are looked up in fields at this moment, so a formula may refer to fields that come later
  // in the form. Calling it again replaces the formula.
  void Formula(int i, const std::string& f) { texts(i, 2) = PrepareFormula(f, fields); }
  // The result of StoreField is not checked here, so a refused text shows up only in the later
  // comparisons.
  void Set(int i, const std::string& t) {
    texts(i, 0) = t;
    texts(i, 0).resize(fields[i].Width(), ' ');
    StoreField(i, texts, fields);
  }
  double Stored(int i) {
    bool blank = false;
    return ReadStoredNumber(texts, fields[i], blank);
  }
};

TEST(Recalc, FormulasThatReferToEachOtherEnd) {
  CodeForm form({Field(1, 30, 1, 8, 4, kSingle, "A", 0, 1000, 0),
                 Field(5, 30, 11, 18, 4, kSingle, "B", 0, 1000, 0),
                 Field(9, 30, 21, 28, 4, kSingle, "C", 0, 1000, 0)},
                12);
  form.Formula(1, "C + B");
  form.Formula(2, "A + 1");
  form.Set(3, "5");
  RecalcDependants(form.state, 3, form.texts, form.fields);
  // C changed: A = 5 + 0; then B = A + 1; B's dependant A is still being recalculated.
  EXPECT_EQ(form.Stored(1), 5);
  EXPECT_EQ(form.Stored(2), 6);
  // A formula that names its own field ends too.
  form.Formula(1, "A + C");
  // A holds 5 from before and C holds 5, so a single pass gives 10; going round once more would
  // give 15.
  RecalcDependants(form.state, 3, form.texts, form.fields);
  EXPECT_EQ(form.Stored(1), 10);
}

TEST(Recalc, SubstitutedTextHoldingAReferenceIsNotRescanned) {
  CodeForm form({Field(1, 30, 1, 6, 6, kText, "DESCR"),
                 Field(7, 30, 11, 18, 4, kSingle, "SAME", -1, 1, 0),
                 Field(11, 30, 21, 40, 0, kText, "LABEL"),
                 Field(11, 30, 41, 48, 4, kSingle, "FOUR", 0, 9999, 0),
                 Field(15, 30, 51, 58, 4, kSingle, "FIVE", 0, 9999, 0)},
                20);
  form.Set(5, "7");
  form.Formula(2, "DESCR = \"ROSES \"");
  form.Formula(3, "DESCR + \" / \" + DESCR");
  // The text ends in "F 5", the way a reference to field 5 begins, and field 5 holds 7. It has to
  // reach the label unchanged, without that 7 appearing in it.
  form.Set(1, "CHEF 5");
  RecalcDependants(form.state, 1, form.texts, form.fields);
  EXPECT_EQ(form.Stored(2), 0);
  EXPECT_EQ(form.texts(3, 0), "CHEF 5 / CHEF 5     ");
  form.Set(1, "ROSES ");
  RecalcDependants(form.state, 1, form.texts, form.fields);
  // The texts are now equal, and true is -1, which is why the field's range starts at -1.
  EXPECT_EQ(form.Stored(2), -1);
  EXPECT_EQ(form.Stored(5), 7);
}

TEST(Recalc, ResultOutsideTheRangeStoresZeroAndTextFormulasFillOnlyEmptyFields) {
  CodeForm form({Field(1, 30, 1, 8, 4, kSingle, "QTY", 0, 1000, 1),
                 Field(5, 30, 11, 18, 4, kSingle, "DOUBLE", 0, 100, 1),
                 Field(9, 30, 21, 27, 7, kText, "UNIT"),
                 Field(16, 30, 31, 37, 7, kText, "COPY")},
                22);
  form.Formula(2, "QTY * 2");
  form.Formula(4, "UNIT");
  form.Set(1, "30");
  RecalcDependants(form.state, 1, form.texts, form.fields);
  EXPECT_EQ(form.Stored(2), 60);
  // 51 * 2 = 102 lies above the limit of 100, so 0 replaces the earlier 60 in the record and in
  // the shown text.
  form.Set(1, "51");
  RecalcDependants(form.state, 1, form.texts, form.fields);
  EXPECT_EQ(form.Stored(2), 0);
  EXPECT_EQ(form.texts(2, 0), "     0.0");

  form.Set(3, "each");
  RecalcDependants(form.state, 3, form.texts, form.fields);
  EXPECT_EQ(form.texts(4, 0), "each   ");
  // COPY has bytes in the record, unlike the labels of the stock form, so its first text stays
  // when UNIT changes.
  form.Set(3, "bunch");
  RecalcDependants(form.state, 3, form.texts, form.fields);
  EXPECT_EQ(form.texts(4, 0), "each   ");  // a stored field with text keeps it
}

TEST(Recalc, PricingFormulasOfTheProductForm) {
  // As limits, plus and minus this value leave the computed fields practically without a range, so
  // negative results are stored too.
  constexpr double kMax = 1.79769313486231E+308;
  CodeForm form({Field(34, 11, 66, 75, 0, kMoney, "CurrPrc", 0, 9999.99, 2),
                 Field(44, 9, 66, 77, 0, kMoney, "TotlCost", -kMax, kMax, 4),
                 Field(52, 10, 66, 74, 0, kSingle, "CostPercnt", -kMax, kMax, 1),
                 Field(56, 12, 66, 77, 0, kMoney, "ProfDollar", -kMax, kMax, 4),
                 Field(64, 13, 66, 74, 0, kSingle, "ProfPercnt", -kMax, kMax, 1),
                 Field(84, 13, 15, 23, 0, kSingle, "DGPPrcnt", 0, 99, -1),
                 Field(88, 13, 37, 46, 0, kMoney, "ReqPrc2", -kMax, kMax, 3)},
                318);
  form.Formula(3, "(TotlCost / CurrPrc) * 100.00");
  form.Formula(4, "(CurrPrc - TotlCost)");
  form.Formula(5, "((CurrPrc - TotlCost) / CurrPrc) * 100.00");
  form.Formula(7, " 1/ ((100 - DGPPrcnt) / 100)");
  form.Set(2, "1");
  form.Set(1, "10");
  RecalcDependants(form.state, 1, form.texts, form.fields);
  // The percentages are kept in single precision, so they get a wider tolerance than the money
  // fields.
  EXPECT_NEAR(form.Stored(3), 10, 1e-6);
  EXPECT_EQ(form.Stored(4), 9);
  EXPECT_NEAR(form.Stored(5), 90, 1e-6);
  form.Set(6, "90");
  RecalcDependants(form.state, 6, form.texts, form.fields);
  // 1 / ((100 - 90) / 100) = 1 / 0.1 = 10.
  EXPECT_NEAR(form.Stored(7), 10, 1e-12);
  EXPECT_EQ(form.texts(7, 0), "   $10.000");
  // A price of 0 divides by zero: cost % and profit % show 0.
  form.Set(1, "0");
  RecalcDependants(form.state, 1, form.texts, form.fields);
  EXPECT_EQ(form.Stored(3), 0);
  // The profit formula only subtracts, so 0 - 1 = -1 is stored although the two percentages beside
  // it fail.
  EXPECT_EQ(form.Stored(4), -1);
  EXPECT_EQ(form.Stored(5), 0);
  EXPECT_EQ(form.texts(3, 0), "      0.0");
}

TEST(PrepareFormula, WholeWordsInExactCase) {
  CodeForm form({Field(1, 30, 1, 8, 4, kSingle, "COST"), Field(5, 30, 11, 18, 4, kSingle, "CostPercnt")},
                8);
  // Field names keep eight characters, so a formula has to use the shortened name.
  EXPECT_EQ(form.fields[2].FieldName.Trimmed(), "CostPerc");
  EXPECT_EQ(PrepareFormula("COST*2", form.fields), ReferenceToken(1) + "*2");
  // Letters, digits and the underscore all continue a word, and case counts, so none of these
  // three matches COST.
  EXPECT_EQ(PrepareFormula("COSTS+cost+COST_1", form.fields), "COSTS+cost+COST_1");
  EXPECT_EQ(PrepareFormula("(CostPerc)", form.fields), "(" + ReferenceToken(2) + ")");
  // A field named F finds itself inside its own token; that must not go on for ever.
  CodeForm named({Field(1, 30, 1, 8, 4, kSingle, "F")}, 4);
  EXPECT_EQ(PrepareFormula("F+F", named.fields), ReferenceToken(1) + "+" + ReferenceToken(1));
}

}  // namespace
}  // namespace kalmira::forms
