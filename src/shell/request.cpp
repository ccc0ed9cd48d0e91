/*
 * Turns reply values and emitted event payloads into JSON text, builds the fixed error messages
 * shown to the page, and reads a request's arguments. arg refuses any lookup on a bytes call and
 * then a missing key. arg_string adds a type check, and each cause is nested inside invalid_args.
 */
#include "shell/request.h"

#include <string>

#include "json/writer.h"
#include "shell/app.h"

namespace tandrel::shell {

void Reply::resolve(const json::Value& v) {
    answer(true, json::to_string(v));
}

void Reply::reject(const json::Value& v) {
    answer(false, json::to_string(v));
}

Status App::emit(std::string_view event, const json::Value& payload) {
    return events_.emit(event, json::to_string(payload));
}

std::string invalid_args(std::string_view key, std::string_view command, std::string_view cause) {
    std::string s = "invalid args `";
    // E.g. key "path", command "read" and cause "x" give "invalid args `path` for command `read`:
    // x".
    s.append(key).append("` for command `").append(command).append("`: ").append(cause);
    return s;
}

std::string missing_key(std::string_view command, std::string_view key) {
    std::string s = "command ";
    s.append(command).append(" missing required key ").append(key);
    return s;
}

std::string bytes_payload(std::string_view command, std::string_view key) {
    std::string s = "command ";
    s.append(command).append(" expected a value for key ").append(key);
    s.append(" but the IPC call used a bytes payload");
    return s;
}

std::string command_not_found(std::string_view name) {
    std::string s = "Command ";
    s.append(name).append(" not found");
    return s;
}

std::string json_error(std::string_view cause) {
    std::string s = "JSON error: ";
    s.append(cause);
    return s;
}

Result<const json::Value*> Request::arg(std::string_view key) const {
    // A bytes call has no JSON arguments, so every key lookup fails with the bytes-payload cause
    // before args_ is searched.
    if (bytes_payload_) return err(invalid_args(key, name_, bytes_payload(name_, key)));
    const json::Value* v = args_.find(key);
    if (!v) return err(invalid_args(key, name_, missing_key(name_, key)));
    return v;
}

Result<std::string> Request::arg_string(std::string_view key) const {
    auto v = arg(key);
    // The error is passed on unchanged, since arg has already wrapped it.
    if (!v) return std::move(v).take_error();
    if (!(*v)->is_string()) {
        std::string cause = "invalid type: " + json::describe(**v) + ", expected a string";
        return err(invalid_args(key, name_, cause));
    }
    return (*v)->as_string();
}

}  // namespace tandrel::shell
