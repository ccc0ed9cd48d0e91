/*
 * Turns the text a page posts into a BridgeMessage, or into an error text naming what is wrong
 * with it. read_bridge_message parses the whole document. refused_command needs only the command
 * name: it uses that same full parse, or, when only the head of a longer text was kept, walks the
 * top-level members with the streaming reader until the text breaks off.
 */
#include "shell/gtk/bridge_message.h"

#include <optional>

#include "json/reader.h"

namespace tandrel::shell::gtk {

namespace {

Result<std::string> string_member(const json::Value& root, std::string_view key) {
    const json::Value* v = root.find(key);
    // A missing member reads as empty text, which is later refused for cmd but kept for page.
    if (!v) return std::string();
    if (!v->is_string()) return err("IPC message: `" + std::string(key) + "` is not a string");
    return v->as_string();
}

// The top-level "cmd" of an object whose text breaks off somewhere: the last one before the
// break, as the whole reader keeps the last of duplicate keys.
Result<std::string> command_before_break(std::string_view head) {
    json::Reader reader(head);
    std::optional<std::string> cmd;
    if (reader.peek() == '{' && reader.enter()) {
        for (bool first = true;;) {
            auto next = reader.next_member(first);
            // A member cut by the break fails one of these steps and ends the walk, keeping any
            // cmd read before it.
            if (!next.ok() || !*next) break;
            auto key = reader.key();
            if (!key) break;
            const bool is_cmd = *key == "cmd";
            if (!reader.colon()) break;
            // Values of other keys are skipped, not stored.
            if (!is_cmd) {
                if (!reader.skip_value()) break;
                continue;
            }
            if (reader.peek() != '"') return err("IPC message: `cmd` is not a string");
            std::string name;
            if (!reader.string(name)) break;
            // A later cmd replaces an earlier one: {"cmd":"a","cmd":"b" read this far gives "b".
            cmd = std::move(name);
        }
    }
    if (!cmd) {
        return err("IPC message: no command name in the first " + std::to_string(kRefusedCallHead) +
                   " characters");
    }
    if (cmd->empty()) return err("IPC message: no command name");
    return std::move(*cmd);
}

}  // namespace

Result<std::string> refused_command(std::string_view head, bool whole) {
    if (!whole) return command_before_break(head);
    auto msg = read_bridge_message(head);
    if (!msg) return std::move(msg).take_error();
    return std::move(msg->cmd);
}

Result<BridgeMessage> read_bridge_message(std::string_view text) {
    json::Reader reader(text);
    auto root = reader.value();
    if (!root) return err("IPC message: " + root.error());
    // Text after the top-level value is an error, not ignored.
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
    // A bytes member that is not a boolean is ignored, leaving bytes false.
    if (const json::Value* bytes = root->find("bytes"); bytes && bytes->is_bool()) {
        msg.bytes = bytes->as_bool();
    }
    // When bytes is true, args is neither checked nor kept; otherwise a missing args stays the
    // default empty object.
    if (const json::Value* args = root->find("args"); args && !msg.bytes) {
        if (!args->is_object()) return err("IPC message: `args` is not an object");
        msg.args = *args;
    }
    return msg;
}

}  // namespace tandrel::shell::gtk
