#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/result.h"
#include "json/value.h"

namespace tandrel::shell {

class App;

// Answers one call of the page exactly once: later answers are ignored. The payload travels
// as compact JSON text, so a record keeps its members in declaration order.
class Reply {
public:
    using Sink = std::function<void(bool ok, std::string payload_json)>;
    explicit Reply(Sink sink) : sink_(std::move(sink)) {}

    void resolve(const json::Value& v);
    void reject(const json::Value& v);
    void resolve_json(std::string compact) { answer(true, std::move(compact)); }
    bool answered() const { return done_.load(); }

private:
    void answer(bool ok, std::string payload_json) {
        if (done_.exchange(true)) return;
        sink_(ok, std::move(payload_json));
    }
    Sink sink_;
    std::atomic<bool> done_{false};
};

// "invalid args `{key}` for command `{command}`: {cause}"
std::string invalid_args(std::string_view key, std::string_view command, std::string_view cause);
// "command {command} missing required key {key}"
std::string missing_key(std::string_view command, std::string_view key);
// "command {command} expected a value for key {key} but the IPC call used a bytes payload"
std::string bytes_payload(std::string_view command, std::string_view key);
// "Command {name} not found"
std::string command_not_found(std::string_view name);
// "JSON error: {cause}"
std::string json_error(std::string_view cause);

// One command call: name, a JSON object of arguments keyed by camelCase names, the reply,
// and the application handle. Owned by whoever handles it; movable into a task.
class Request {
public:
    Request(std::string name, json::Value args, std::shared_ptr<Reply> reply, App& app,
            bool bytes_payload = false)
        : name_(std::move(name)),
          args_(std::move(args)),
          reply_(std::move(reply)),
          app_(&app),
          bytes_payload_(bytes_payload) {}

    const std::string& name() const { return name_; }
    const json::Value& args() const { return args_; }
    App& app() const { return *app_; }
    const std::shared_ptr<Reply>& reply() const { return reply_; }

    void resolve(const json::Value& v) const { reply_->resolve(v); }
    // A record already written in the compact layout.
    void resolve_json(std::string compact) const { reply_->resolve_json(std::move(compact)); }
    void reject(const json::Value& v) const { reply_->reject(v); }
    void reject_text(std::string text) const { reply_->reject(json::Value(std::move(text))); }

    // The shell's argument reader: the value under key, or the invalid-args text
    // (missing key, or a bytes payload instead of a JSON object).
    Result<const json::Value*> arg(std::string_view key) const;

    // Reads the argument with a value-form reader; its error becomes the invalid-args cause.
    template <class T, class ReadFn>
    Result<T> arg_as(std::string_view key, ReadFn&& read) const {
        auto v = arg(key);
        if (!v) return std::move(v).take_error();
        Result<T> r = read(**v);
        if (!r) return err(invalid_args(key, name_, r.error()));
        return r;
    }

    // A text argument: only a JSON string reads.
    Result<std::string> arg_string(std::string_view key) const;

private:
    std::string name_;
    json::Value args_;
    std::shared_ptr<Reply> reply_;
    App* app_;
    bool bytes_payload_;
};

}  // namespace tandrel::shell
