#pragma once

#include <string>
#include <utility>

namespace foundation {

// Fills a caller's optional error text.
inline void setError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

}  // namespace foundation
