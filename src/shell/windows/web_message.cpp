/*
 * Parses the page's posted text into a WebMessage and builds the texts sent back. read_web_message
 * reads the whole document; when that fails, read_address scans the text again to recover only doc
 * and id, so the error can still be answered. The envelope's doc and id say where an answer goes,
 * the secret is kept for the caller to check with secret_matches, and the body gives the command.
 * Each error is stored in msg.error and ends the reading.
 */
#include "shell/windows/web_message.h"

#include <optional>

#include "json/reader.h"
#include "json/writer.h"

namespace tandrel::shell::windows {

namespace {

// A string member, empty when missing; false when present with another type.
bool read_text(const json::Value& object, std::string_view key, std::string& out) {
    const json::Value* v = object.find(key);
    if (!v) return true;
    if (!v->is_string()) return false;
    out = v->as_string();
    return true;
}

std::optional<std::uint64_t> read_id(const json::Value& envelope) {
    const json::Value* id = envelope.find("id");
    // Only a number read as Kind::U64 is an id; any other number kind or value type leaves the
    // message unanswerable.
    if (!id || !id->is_number() || id->as_number().kind != json::Number::Kind::U64)
        return std::nullopt;
    return id->as_number().u;
}

void read_body(const json::Value& body, WebMessage& msg) {
    if (!body.is_object()) {
        msg.error = "IPC message: not an object";
        return;
    }
    if (!read_text(body, "cmd", msg.cmd)) {
        msg.error = "IPC message: `cmd` is not a string";
        return;
    }
    if (msg.cmd.empty()) {
        msg.error = "IPC message: no command name";
        return;
    }
    // bytes counts only as a boolean; when it is true, args is skipped unread and its type goes
    // unchecked.
    if (const json::Value* bytes = body.find("bytes"); bytes && bytes->is_bool())
        msg.bytes = bytes->as_bool();
    if (const json::Value* args = body.find("args"); args && !msg.bytes) {
        if (!args->is_object()) {
            msg.error = "IPC message: `args` is not an object";
            return;
        }
        msg.args = *args;
    }
}

// Where the answer to a message that does not read as a whole goes (nested past the reader's
// limit, say): its top-level "doc" and "id", read as the whole reader would, with every other
// value passed over without a nesting limit. The call then settles with the reader's error.
void read_address(std::string_view text, WebMessage& msg) {
    json::Reader reader(text);
    if (reader.peek() != '{' || !reader.enter()) return;
    std::optional<std::uint64_t> id;
    bool doc_ok = true;
    for (bool first = true;;) {
        auto next = reader.next_member(first);
        if (!next.ok() || !*next) break;
        auto key = reader.key();
        if (!key) break;
        const bool is_doc = *key == "doc";
        const bool is_id = *key == "id";
        if (!reader.colon()) break;
        if (is_doc) {
            // A doc of another type voids the address at the end, matching how a non-string doc
            // drops the id in read_web_message.
            doc_ok = reader.peek() == '"';
            if (doc_ok && !reader.string(msg.doc)) return;
            if (!doc_ok && !reader.skip_value()) break;
        } else if (is_id && reader.peek() >= '0' && reader.peek() <= '9') {
            auto n = reader.number();
            if (!n) break;
            id = n->kind == json::Number::Kind::U64 ? std::optional(n->u) : std::nullopt;
        } else {
            if (is_id) id.reset();
            if (!reader.skip_value()) break;
        }
    }
    if (doc_ok) msg.id = id;
}

}  // namespace

WebMessage read_web_message(std::string_view text) {
    WebMessage msg;
    json::Reader reader(text);
    auto root = reader.value();
    if (!root) {
        msg.error = "IPC message: " + root.error();
        read_address(text, msg);
        return msg;
    }
    // Text after a complete value is refused without recovering the address.
    if (auto end = reader.end_of_document(); !end) {
        msg.error = "IPC message: " + end.error();
        return msg;
    }
    if (!root->is_object()) {
        msg.error = "IPC message: not an object";
        return msg;
    }
    msg.id = read_id(*root);
    if (!read_text(*root, "doc", msg.doc)) msg.id.reset();
    if (!read_text(*root, "secret", msg.secret)) {
        msg.error = "IPC message: `secret` is not a string";
        return msg;
    }
    const json::Value* body = root->find("body");
    if (!body) {
        msg.error = "IPC message: no body";
        return msg;
    }
    read_body(*body, msg);
    return msg;
}

std::string answer_json(const std::string& doc, std::uint64_t id, bool ok,
                        const std::string& payload_json) {
    // doc is escaped by the writer, but payload_json goes in as it stands and must already be JSON
    // text.
    return "{\"doc\":" + json::to_string(json::Value(doc)) + ",\"id\":" + std::to_string(id) +
           ",\"ok\":" + (ok ? "true" : "false") + ",\"payload\":" + payload_json + "}";
}

std::string callback_json(std::uint64_t handler, const std::string& payload_json) {
    return "{\"callback\":" + std::to_string(handler) + ",\"payload\":" + payload_json + "}";
}

bool secret_matches(std::string_view sent, std::string_view expected) {
    // Only a length difference returns early; otherwise every byte's XOR is ORed in, so "abc"
    // against "abd" ends with diff 0x07.
    if (expected.empty() || sent.size() != expected.size()) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < sent.size(); ++i)
        diff |= static_cast<unsigned char>(sent[i] ^ expected[i]);
    return diff == 0;
}

}  // namespace tandrel::shell::windows
