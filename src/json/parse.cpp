/*
 * Reads one value and then allows only white space, so "1 2" fails with trailing characters.
 */
#include "json/parse.h"

#include "json/reader.h"

namespace tandrel::json {

Result<Value> parse(std::string_view text) {
    Reader r(text);
    auto v = r.value();
    if (!v.ok()) return v;
    if (auto end = r.end_of_document(); !end.ok()) return std::move(end).take_error();
    return v;
}

}  // namespace tandrel::json
