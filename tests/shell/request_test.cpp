/*
 * Tests how a Request reads command arguments and reports failures as texts. Each argument error
 * is wrapped by invalid_args around a cause such as missing_key, bytes_payload or a type mismatch.
 * A Reply forwards only its first answer to its callback.
 */
#include <gtest/gtest.h>

#include <memory>

#include "json/value.h"
#include "shell/app.h"
#include "shell/headless/event_recorder.h"
#include "shell/headless/fake_hotkeys.h"
#include "shell/request.h"

namespace tandrel::shell {
namespace {

// The texts are compared byte for byte, and only command_not_found starts with a capital
// "Command".
TEST(ShellTexts, AreByteExact) {
    EXPECT_EQ(invalid_args("path", "export_profile", "cause"),
              "invalid args `path` for command `export_profile`: cause");
    EXPECT_EQ(missing_key("save_config", "newConfig"),
              "command save_config missing required key newConfig");
    EXPECT_EQ(bytes_payload("import_profile", "path"),
              "command import_profile expected a value for key path but the IPC call used a "
              "bytes payload");
    EXPECT_EQ(command_not_found("Load_Config"), "Command Load_Config not found");
    EXPECT_EQ(json_error("oops"), "JSON error: oops");
}

class RequestArgs : public ::testing::Test {
protected:
    // Builds a request for command "cmd" whose Reply discards answers. bytes marks the call as a
    // bytes payload, so keyed reads fail.
    Request make(json::Value args, bool bytes = false) {
        return Request("cmd", std::move(args), std::make_shared<Reply>([](bool, json::Value) {}),
                       app_, bytes);
    }
    EventRecorder events_;
    FakeHotkeyService hotkeys_;
    // Members initialize in declaration order, so events_ and hotkeys_ already exist when app_ is
    // built from them.
    App app_{events_, hotkeys_};
};

TEST_F(RequestArgs, MissingKeyAndBytesPayloadNameKeyAndCommand) {
    auto missing = make(json::Object{{"other", "x"}}).arg("path");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(),
              "invalid args `path` for command `cmd`: command cmd missing required key path");

    // Even with the key present, a bytes payload refuses the read.
    auto bytes = make(json::Object{{"path", "x"}}, true).arg("path");
    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.error(),
              "invalid args `path` for command `cmd`: command cmd expected a value for key path "
              "but the IPC call used a bytes payload");
}

TEST_F(RequestArgs, TextArgumentTakesOnlyAString) {
    EXPECT_EQ(*make(json::Object{{"path", "a/b"}}).arg_string("path"), "a/b");
    // An empty string is still a string and is accepted.
    EXPECT_EQ(*make(json::Object{{"path", ""}}).arg_string("path"), "");

    const struct {
        json::Value value;
        const char* found;
    } cases[] = {
        {nullptr, "null"},
        {true, "boolean `true`"},
        {json::Value::u64(1), "integer `1`"},
        {json::Value::f64(1.5), "floating point `1.5`"},
        {json::Array{}, "sequence"},
        {json::Object{}, "map"},
    };
    // Each non-string type is named in the error, with the value quoted for booleans and numbers,
    // as in integer `1`.
    for (const auto& c : cases) {
        auto r = make(json::Object{{"path", c.value}}).arg_string("path");
        ASSERT_FALSE(r) << c.found;
        EXPECT_EQ(r.error(), std::string("invalid args `path` for command `cmd`: invalid type: ") +
                                 c.found + ", expected a string");
    }
}

TEST_F(RequestArgs, ReaderErrorBecomesTheCause) {
    // arg_as hands the value to the reader and uses the reader's error text as the cause after the
    // invalid_args prefix.
    auto read = [](const json::Value&) -> Result<int> { return err("bad value"); };
    auto r = make(json::Object{{"n", 1}}).arg_as<int>("n", read);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "invalid args `n` for command `cmd`: bad value");
}

TEST(Reply, AnswersOnlyOnce) {
    int calls = 0;
    bool last_ok = false;
    Reply reply([&](bool ok, json::Value) {
        ++calls;
        last_ok = ok;
    });
    reply.resolve(nullptr);
    // The reject after resolve reaches no callback, so calls stays 1 and last_ok stays true.
    reply.reject("late");
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(last_ok);
    EXPECT_TRUE(reply.answered());
}

}  // namespace
}  // namespace tandrel::shell
