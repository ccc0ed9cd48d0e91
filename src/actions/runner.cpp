#include "actions/runner.h"

#include "actions/powershell.h"
#include "shell/runtime.h"

namespace tandrel::actions {

namespace {

template <class... F>
struct Overload : F... {
    using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

Status run_one(const config::Action& action) {
    using A = config::Action;
    return std::visit(Overload{
                          [](const A::ActivateApp& a) { return activate_app_script(a.name); },
                          [](const A::SendKeys& a) { return send_keys_combo(a.combo); },
                          [](const A::TypeText& a) { return type_text_script(a.text); },
                          [](const A::Wait& a) {
                              shell::sleep_ms(a.ms);
                              return Status{};
                          },
                          [](const A::RunUrl& a) { return open_url_script(a.url); },
                          [](const A::ClipboardCopy&) { return send_keys_combo("Ctrl+C"); },
                          [](const A::ClipboardPaste&) { return send_keys_combo("Ctrl+V"); },
                      },
                      action.v);
}

}  // namespace

Status run_sequence(std::vector<config::Action> actions) {
    for (const auto& action : actions) {
        if (Status s = run_one(action); !s) return s;
    }
    return {};
}

}  // namespace tandrel::actions
