#include "qasm/values/builtin_functions.hpp"

#include <bit>
#include <cmath>
#include <complex>
#include <numbers>

#include "qasm/values/conversion_table.hpp"
#include "qasm/values/numeric_view.hpp"
#include "qasm/values/operator_table.hpp"
#include "qasm/values/promotion.hpp"

namespace zentrix::qasm {

namespace {

using Result = Outcome<ClassicalValue>;
using Args = std::span<const ClassicalValue>;
using C = TypeCategory;

bool IsInteger(const ClassicalValue& v) {
  const C c = v.Type().Category();
  return !v.Type().IsArray() && (c == C::Bool || c == C::BitRegister || c == C::Int || c == C::UInt);
}

// A float argument keeps its width; other reals (angles as radians) become float.
Outcome<ClassicalValue> FloatArgument(const ClassicalValue& v) {
  if (v.Type().kind == ScalarKind::Float && !v.Type().IsArray()) return v;
  return Convert(v, ClassicalType::Float(), ConversionKind::Implicit);
}

template <double (*F)(double)>
Result RealFunction(Args args) {
  const Outcome<ClassicalValue> x = FloatArgument(args[0]);
  if (!x) return x.error();
  return ClassicalValue::Float(F(x->AsFloat()), x->Type().width);
}

// float -> float, else complex -> complex: the language's order of overloads.
template <double (*F)(double), std::complex<double> (*G)(const std::complex<double>&)>
Result RealOrComplexFunction(Args args) {
  if (args[0].Type().kind != ScalarKind::Complex) return RealFunction<F>(args);
  if (args[0].Type().IsArray()) return Refuse(qasm_code::kInvalidDataType);
  return ClassicalValue::Complex(G(args[0].AsComplex()), args[0].Type().width);
}

double Sin(double x) { return std::sin(x); }
double Cos(double x) { return std::cos(x); }
double Tan(double x) { return std::tan(x); }
double Asin(double x) { return std::asin(x); }
double Acos(double x) { return std::acos(x); }
double Atan(double x) { return std::atan(x); }
double Exp(double x) { return std::exp(x); }
double Log(double x) { return std::log(x); }
double Sqrt(double x) { return std::sqrt(x); }
double Cbrt(double x) { return std::cbrt(x); }
double Ceil(double x) { return std::ceil(x); }
double Floor(double x) { return std::floor(x); }
std::complex<double> ComplexExp(const std::complex<double>& z) { return std::exp(z); }
std::complex<double> ComplexSqrt(const std::complex<double>& z) { return std::sqrt(z); }

// An integer argument's value as a sign and a magnitude: an int keeps its sign
// where C would make it unsigned to meet an unsigned partner.
struct SignedMagnitude {
  bool negative = false;
  uint64_t magnitude = 0;
};

Outcome<SignedMagnitude> ValueOfInteger(const ClassicalValue& v) {
  if (v.Type().Category() == C::Int) {
    const int64_t x = v.AsInt();
    return SignedMagnitude{x < 0, x < 0 ? uint64_t{0} - static_cast<uint64_t>(x) : static_cast<uint64_t>(x)};
  }
  const Outcome<ClassicalValue> u = Convert(v, ClassicalType::UInt(), ConversionKind::Implicit);
  if (!u) return u.error();
  return SignedMagnitude{false, u->Pattern()};
}

// The remainder of the two values with the sign of the first, as fmod gives
// it: mod(int, int) takes its arguments as the values they hold, so an int
// beside a uint is not made unsigned as the % operator's conversions make it.
Result IntegerMod(const ClassicalValue& a, const ClassicalValue& b) {
  const bool signedMeetsUnsigned = (a.Type().Category() == C::Int || b.Type().Category() == C::Int) &&
                                   CommonIntegerType(a.Type(), b.Type()).kind == ScalarKind::UInt;
  if (!signedMeetsUnsigned) return ApplyBinary(BinaryOperator::Modulo, a, b);
  const Outcome<SignedMagnitude> x = ValueOfInteger(a);
  const Outcome<SignedMagnitude> y = ValueOfInteger(b);
  if (!x) return x.error();
  if (!y) return y.error();
  if (y->magnitude == 0) return Refuse(qasm_code::kDivideByZero);
  const uint64_t r = x->magnitude % y->magnitude;
  return ClassicalValue::Int(x->negative ? static_cast<int64_t>(uint64_t{0} - r) : static_cast<int64_t>(r));
}

// int, int: the truncated remainder; float, float: fmod.
Result Mod(Args args) {
  if (IsInteger(args[0]) && IsInteger(args[1])) return IntegerMod(args[0], args[1]);
  const Outcome<ClassicalValue> a = FloatArgument(args[0]);
  const Outcome<ClassicalValue> b = FloatArgument(args[1]);
  if (!a || !b) return Refuse(qasm_code::kInvalidDataType);
  return ApplyBinary(BinaryOperator::Modulo, *a, *b);
}

// The bits popcount and the rotations read (numeric_view.hpp).
Outcome<BitArray> BitsOf(const ClassicalValue& v) {
  std::optional<BitArray> bits = BitsOfValue(v);
  if (!bits) return Refuse(qasm_code::kInvalidDataType);
  return std::move(*bits);
}

Result Popcount(Args args) {
  const Outcome<BitArray> bits = BitsOf(args[0]);
  if (!bits) return bits.error();
  uint64_t count = 0;
  for (const uint8_t b : bits->bits) count += b;
  return ClassicalValue::UInt(count);
}

// rotl(a, k) moves bit i to bit (i + k) mod n; rotr(a, k) is rotl(a, -k).
template <int Direction>
Result Rotate(Args args) {
  const C kind = args[0].Type().Category();
  if (kind != C::BitRegister && kind != C::UInt && kind != C::Int) return Refuse(qasm_code::kInvalidDataType);
  if (!IsInteger(args[1])) return Refuse(qasm_code::kInvalidDataType);
  // An int takes the uint[n] overload by the usual conversion (-1 is all ones).
  const Outcome<ClassicalValue> value =
      kind == C::Int ? Convert(args[0], ClassicalType::UInt(args[0].Type().width), ConversionKind::Implicit) : args[0];
  if (!value) return value.error();
  const Outcome<BitArray> bits = BitsOf(*value);
  if (!bits) return bits.error();
  const Outcome<ClassicalValue> distance = Convert(args[1], ClassicalType::Int(), ConversionKind::Implicit);
  if (!distance) return distance.error();
  const auto n = static_cast<int64_t>(bits->bits.size());
  BitArray rotated;
  rotated.bits.assign(bits->bits.size(), 0);
  if (n > 0) {
    const int64_t k = ((Direction * (distance->AsInt() % n)) % n + n) % n;
    for (int64_t i = 0; i < n; ++i) rotated.bits[static_cast<std::size_t>((i + k) % n)] = bits->bits[static_cast<std::size_t>(i)];
  }
  if (kind == C::BitRegister) return ClassicalValue::BitRegister(std::move(rotated));
  return ClassicalValue::UInt(rotated.ToInteger(), value->Type().width);
}

template <bool Imaginary>
Result ComplexPart(Args args) {
  const Outcome<ClassicalValue> z = Convert(args[0], ClassicalType::Complex(args[0].Type().kind == ScalarKind::Complex
                                                                                ? args[0].Type().width
                                                                                : 0),
                                            ConversionKind::Implicit);
  if (!z) return Refuse(qasm_code::kInvalidDataType);
  return ClassicalValue::Float(Imaginary ? z->AsComplex().imag() : z->AsComplex().real(), z->Type().width);
}

// sizeof(array) is its first dimension, sizeof(array, d) dimension d.
Result Sizeof(Args args) {
  const ClassicalType& type = args[0].Type();
  if (!type.IsArray()) return Refuse(qasm_code::kArrayExpected);
  int64_t dimension = 0;
  if (args.size() > 1) {
    if (!IsInteger(args[1])) return Refuse(qasm_code::kInvalidDataType);
    const Outcome<ClassicalValue> d = Convert(args[1], ClassicalType::Int(), ConversionKind::Implicit);
    if (!d) return d.error();
    dimension = d->AsInt();
  }
  if (dimension < 0 || dimension >= type.rank) return Refuse(qasm_code::kInvalidArrayIndex);
  return ClassicalValue::UInt(type.dims[static_cast<std::size_t>(dimension)]);
}

constexpr uint8_t kBothDialects = kBuiltinInOpenQasm3 | kBuiltinInQasm2;

// The language's functions; "asin", "acos", "atan", "ln" and "cbrt" are
// further spellings that programs written for this library use. OpenQASM 2
// knows the functions of one real among them.
constexpr BuiltinFunction kFunctions[] = {
    {"arccos", 1, 1, RealFunction<Acos>, kBothDialects},
    {"arcsin", 1, 1, RealFunction<Asin>, kBothDialects},
    {"arctan", 1, 1, RealFunction<Atan>, kBothDialects},
    {"ceiling", 1, 1, RealFunction<Ceil>, kBuiltinInOpenQasm3},
    {"cos", 1, 1, RealFunction<Cos>, kBothDialects},
    {"exp", 1, 1, RealOrComplexFunction<Exp, ComplexExp>, kBothDialects},
    {"floor", 1, 1, RealFunction<Floor>, kBuiltinInOpenQasm3},
    {"log", 1, 1, RealFunction<Log>, kBuiltinInOpenQasm3},
    {"mod", 2, 2, Mod, kBuiltinInOpenQasm3},
    {"popcount", 1, 1, Popcount, kBuiltinInOpenQasm3},
    {"rotl", 2, 2, Rotate<1>, kBuiltinInOpenQasm3},
    {"rotr", 2, 2, Rotate<-1>, kBuiltinInOpenQasm3},
    {"sin", 1, 1, RealFunction<Sin>, kBothDialects},
    {"sqrt", 1, 1, RealOrComplexFunction<Sqrt, ComplexSqrt>, kBothDialects},
    {"tan", 1, 1, RealFunction<Tan>, kBothDialects},
    {"real", 1, 1, ComplexPart<false>, kBuiltinInOpenQasm3},
    {"imag", 1, 1, ComplexPart<true>, kBuiltinInOpenQasm3},
    {"sizeof", 1, 2, Sizeof, kBuiltinInOpenQasm3},
    {"acos", 1, 1, RealFunction<Acos>, kBothDialects},
    {"asin", 1, 1, RealFunction<Asin>, kBothDialects},
    {"atan", 1, 1, RealFunction<Atan>, kBothDialects},
    {"ln", 1, 1, RealFunction<Log>, kBothDialects},
    {"cbrt", 1, 1, RealFunction<Cbrt>, kBothDialects},
};

}  // namespace

std::span<const BuiltinFunction> BuiltinFunctionTable() { return kFunctions; }

const BuiltinFunction* FindBuiltinFunction(std::string_view name, uint8_t dialect) {
  for (const BuiltinFunction& f : kFunctions)
    if (f.name == name) return (f.dialects & dialect) != 0 ? &f : nullptr;
  return nullptr;
}

Outcome<ClassicalValue> CallBuiltinFunction(std::string_view name, std::span<const ClassicalValue> arguments) {
  const BuiltinFunction* f = FindBuiltinFunction(name);
  if (f == nullptr) return Refuse(qasm_code::kFunctionNotDefined);
  return CallBuiltinFunction(*f, arguments);
}

Outcome<ClassicalValue> CallBuiltinFunction(const BuiltinFunction& f, std::span<const ClassicalValue> arguments) {
  if (arguments.size() < f.min_arguments || arguments.size() > f.max_arguments)
    return Refuse(qasm_code::kIncorrectParameterCount);
  // Only sizeof reads a whole array; the others compute on scalars.
  if (f.call != Sizeof && !arguments.empty() && arguments[0].Type().IsArray())
    return Refuse(qasm_code::kFeatureNotSupported);
  return f.call(arguments);
}

const ClassicalValue* FindBuiltinConstant(std::string_view name, uint8_t dialect) {
  struct Constant {
    std::string_view spelling;
    ClassicalValue value;
    uint8_t dialects;
  };
  // "PI" and "Pi" are further spellings that programs written for this library
  // use; OpenQASM 2 knows pi in its three ASCII spellings only.
  static const Constant kConstants[] = {
      {"pi", ClassicalValue::Float(std::numbers::pi, 64), kBothDialects},
      {"π", ClassicalValue::Float(std::numbers::pi, 64), kBuiltinInOpenQasm3},
      {"PI", ClassicalValue::Float(std::numbers::pi, 64), kBothDialects},
      {"Pi", ClassicalValue::Float(std::numbers::pi, 64), kBothDialects},
      {"tau", ClassicalValue::Float(2 * std::numbers::pi, 64), kBuiltinInOpenQasm3},
      {"τ", ClassicalValue::Float(2 * std::numbers::pi, 64), kBuiltinInOpenQasm3},
      {"euler", ClassicalValue::Float(std::numbers::e, 64), kBuiltinInOpenQasm3},
      {"ℇ", ClassicalValue::Float(std::numbers::e, 64), kBuiltinInOpenQasm3},
  };
  for (const Constant& constant : kConstants)
    if (constant.spelling == name) return (constant.dialects & dialect) != 0 ? &constant.value : nullptr;
  return nullptr;
}

}  // namespace zentrix::qasm
