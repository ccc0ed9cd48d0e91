#pragma once

#include <string>
#include <string_view>

namespace tandrel::actions {

// The only scripts ever run: each placeholder {} stands between single quotes and is filled
// with a value already put through escape_ps_quotes.
extern const std::string_view APP_ACTIVATE_TEMPLATE;
extern const std::string_view SEND_KEYS_TEMPLATE;
extern const std::string_view START_PROCESS_TEMPLATE;

// Every occurrence of `token` in `text` replaced by `with`; the inserted text is not searched
// again.
std::string replace_all(std::string_view text, std::string_view token, std::string_view with);

// Puts `value` verbatim in place of every {} of the template; braces inside the value mean nothing.
std::string fill_template(std::string_view tmpl, std::string_view value);

}  // namespace tandrel::actions
