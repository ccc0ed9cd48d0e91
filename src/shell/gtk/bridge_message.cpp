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
    auto secret = string_member(*root, "secret");
    if (!secret) return std::move(secret).take_error();
    msg.secret = std::move(*secret);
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

bool secret_matches(std::string_view sent, std::string_view expected) {
    if (expected.empty() || sent.size() != expected.size()) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        diff |= static_cast<unsigned char>(sent[i] ^ expected[i]);
    }
    return diff == 0;
}

std::string caller_page_url(std::string_view sent_secret, std::string_view launch_secret,
                            std::string_view view_uri) {
    if (!secret_matches(sent_secret, launch_secret)) return {};
    return std::string(view_uri);
}

}  // namespace tandrel::shell::gtk
