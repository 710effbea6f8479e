// Property lists as the program finds them on disk: parse, and when that
// succeeds, write the value out again and parse the result, which must give
// the same value back. A real that is not a number counts as the same as
// another one (NaN equals nothing, not even itself).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "foundation/log.h"
#include "foundation/plist.h"

namespace {

using foundation::PlistValue;

bool same(const PlistValue& a, const PlistValue& b) {
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case PlistValue::Type::kReal: {
      const double x = *a.real(), y = *b.real();
      return x == y || (std::isnan(x) && std::isnan(y));
    }
    case PlistValue::Type::kArray: {
      const foundation::PlistArray& x = *a.array();
      const foundation::PlistArray& y = *b.array();
      if (x.size() != y.size()) return false;
      for (size_t i = 0; i < x.size(); ++i)
        if (!same(x[i], y[i])) return false;
      return true;
    }
    case PlistValue::Type::kDict: {
      const foundation::PlistDict& x = *a.dict();
      const foundation::PlistDict& y = *b.dict();
      if (x.size() != y.size()) return false;
      for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j)
        if (i->first != j->first || !same(i->second, j->second)) return false;
      return true;
    }
    default:
      return a == b;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    foundation::setLogSink([](foundation::LogLevel, std::string_view) {});
    return true;
  }();
  (void)quiet;
  const foundation::PlistResult first =
      foundation::parsePlistXml(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!first.ok()) return 0;
  std::string xml;
  if (foundation::plistToXml(first.value, &xml) != foundation::PlistStatus::kOk) return 0;
  const foundation::PlistResult second = foundation::parsePlistXml(xml);
  if (!second.ok() || !same(first.value, second.value)) abort();
  return 0;
}
