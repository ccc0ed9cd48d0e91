#include "ai/commands.h"

namespace tandrel::ai {

void ai_chat(shell::Request req) { req.reject_text("ai_chat is not available yet"); }

void ai_test_connection(shell::Request req) {
    req.reject_text("ai_test_connection is not available yet");
}

}  // namespace tandrel::ai
