#include "shell/gtk/bridge_message.h"

#include "json/reader.h"

namespace tandrel::shell::gtk {

namespace {

Result<std::string> string_member(const json::Value& root, std::string_view key) {
    const json::Value* v = root.find(key);
    if (!v) return std::string();
    if (!v->is_string()) return err("IPC message: `" + std::string(key) + "` is not a string");
    return v->as_string();
}

}  // namespace

Result<BridgeMessage> read_bridge_message(std::string_view text) {
    json::Reader reader(text);
    auto root = reader.value();
    if (!root) return err("IPC message: " + root.error());
    if (auto end = reader.end_of_document(); !end) return err("IPC message: " + end.error());
    if (!root->is_object()) return err("IPC message: not an object");
    BridgeMessage msg;
    auto page = string_member(*root, "page");
    if (!page) return std::move(page).take_error();
    msg.page = std::move(*page);
    auto cmd = string_member(*root, "cmd");
    if (!cmd) return std::move(cmd).take_error();
    if (cmd->empty()) return err("IPC message: no command name");
    msg.cmd = std::move(*cmd);
    if (const json::Value* bytes = root->find("bytes"); bytes && bytes->is_bool()) {
        msg.bytes = bytes->as_bool();
    }
    if (const json::Value* args = root->find("args"); args && !msg.bytes) {
        if (!args->is_object()) return err("IPC message: `args` is not an object");
        msg.args = *args;
    }
    return msg;
}

}  // namespace tandrel::shell::gtk
