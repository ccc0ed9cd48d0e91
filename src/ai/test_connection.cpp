/*
 * Checks a provider configuration end to end by sending one fixed prompt and quoting the start of
 * the reply.
 */
#include "ai/test_connection.h"

#include "ai/provider.h"

namespace tandrel::ai {

std::string first_code_points(std::string_view text, std::size_t count) {
    std::size_t end = 0;
    for (std::size_t seen = 0; end < text.size(); ++end) {
        const bool starts_code_point = (static_cast<unsigned char>(text[end]) & 0xC0) != 0x80;
        // seen counts lead bytes; the loop stops on the lead byte of code point count+1, so end
        // excludes it. For example, "héllo" with count 2 stops at index 3 and gives "hé"; count 0
        // gives "".
        if (starts_code_point && seen++ == count) break;
    }
    return std::string(text.substr(0, end));
}

Result<std::string> test_connection(const config::AiConfig& config) {
    auto provider = create_provider(config);
    if (!provider) return std::move(provider).take_error();
    std::vector<Message> prompt{{"user", std::string(kTestPrompt), std::nullopt, std::nullopt}};
    // The tool list is empty. A placeholder provider fails here with its fixed text.
    auto reply = (*provider)->chat(std::move(prompt), {}).await();
    if (!reply) return std::move(reply).take_error();
    return "Connected to " + reply->provider + " / " + reply->model +
           ". Sample: " + first_code_points(reply->text, kTestSampleChars);
}

}  // namespace tandrel::ai
