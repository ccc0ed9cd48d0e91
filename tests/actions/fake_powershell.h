#pragma once

#include <string>
#include <vector>

namespace tandrel::testing {

// A fake "powershell" first on PATH for the life of the object (a script here, a stand-in
// program on Windows). Each call records its arguments
// and plays back what the test wrote for its kind of call: "clip" for the clipboard read, "ps"
// for an action script. Per kind: exit code, standard output, standard error; `fail_if` makes
// only scripts holding that text fail; `barrier` holds every call until that many calls exist.
class FakePowershell {
public:
    FakePowershell();
    ~FakePowershell();
    FakePowershell(const FakePowershell&) = delete;
    FakePowershell& operator=(const FakePowershell&) = delete;

    void set(const std::string& kind, const std::string& item, const std::string& bytes);

    // The argument vectors of the calls so far, in the order they started.
    std::vector<std::vector<std::string>> calls() const;
    // The script (last argument) of every action call, in order.
    std::vector<std::string> scripts() const;

    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
    std::string old_path_;
    std::wstring old_path_wide_;  // Windows
};

// A temporary directory removed with its contents at the end.
std::string make_temp_dir();
void remove_tree(const std::string& dir);

}  // namespace tandrel::testing
