#pragma once

#include <cstddef>
#include <string>

#include "config/records.h"

namespace tandrel::bench {

// A configuration of n shortcuts with every kind of action, unicode and escapes, in the
// active profile too.
config::AppConfig big_config(std::size_t n);

// A generic document of about `bytes` bytes: records of numbers, strings, nested arrays.
std::string generic_document(std::size_t bytes);

}  // namespace tandrel::bench
