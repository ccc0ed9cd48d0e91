/*
 * Redirects the user's roaming AppData folder for one scope by rewriting the AppData value under
 * User Shell Folders in HKEY_CURRENT_USER. The constructor opens the key, saves the old value and
 * its type through read(), then writes the new folder. The destructor writes the old value back
 * with its own type, or deletes the value if none existed, and then closes the key.
 */
#pragma once

#include <windows.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace tandrel::testing {

// Points the user's roaming AppData folder somewhere else for one scope. Windows (and Wine)
// take it from the registry only, never from the environment. Tests that move it share the
// ctest resource lock "roaming_app_data".
class ScopedRoamingAppData {
public:
    explicit ScopedRoamingAppData(const std::filesystem::path& folder) {
        if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                            &key_, nullptr) != ERROR_SUCCESS) {
            // Throwing stops construction, so the destructor never runs on a key that was not
            // opened.
            throw std::runtime_error("cannot open the User Shell Folders key");
        }
        old_ = read();
        // The new value is written as REG_EXPAND_SZ, while old_ keeps the original type for
        // restoring.
        write(folder.native(), REG_EXPAND_SZ);
    }
    ~ScopedRoamingAppData() {
        if (old_)
            write(old_->first, old_->second);
        else
            RegDeleteValueW(key_, kValue);
        RegCloseKey(key_);
    }
    ScopedRoamingAppData(const ScopedRoamingAppData&) = delete;
    // Copies are deleted because each copy would restore and close the same key.
    ScopedRoamingAppData& operator=(const ScopedRoamingAppData&) = delete;

private:
    static constexpr const wchar_t* kKey =
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
    static constexpr const wchar_t* kValue = L"AppData";

    std::optional<std::pair<std::wstring, DWORD>> read() const {
        DWORD type = 0;
        DWORD bytes = 0;
        // This first query only learns the type and the size in bytes, and a missing value gives
        // nullopt.
        if (RegQueryValueExW(key_, kValue, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS) {
            return std::nullopt;
        }
        std::wstring text(bytes / sizeof(wchar_t), L'\0');
        RegQueryValueExW(key_, kValue, nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                         &bytes);
        // The stored size includes the terminator, so trailing NULs are trimmed off.
        while (!text.empty() && text.back() == L'\0')
            text.pop_back();
        return std::pair{text, type};
    }

    void write(const std::wstring& text, DWORD type) {
        // The size is given in bytes and counts the terminator.
        RegSetValueExW(key_, kValue, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }

    HKEY key_ = nullptr;
    std::optional<std::pair<std::wstring, DWORD>> old_;
};

}  // namespace tandrel::testing
