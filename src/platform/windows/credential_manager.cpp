// The credential store on Windows: one generic credential of the Credential Manager per entry,
// named by the entry's target ("{account}.{service}"), the secret kept as UTF-16LE.
#include "platform/windows/credential_manager.h"

// windows.h first: wincred.h relies on its types.
#include <windows.h>

#include <wincred.h>

#include <memory>
#include <string_view>

#include "platform/credential_store.h"
#include "platform/windows/wide.h"

namespace tandrel::platform {

namespace {

// Lets unique_ptr hand the buffer that CredReadW allocated back to CredFree.
struct CredFreer {
    void operator()(CREDENTIALW* c) const { CredFree(c); }
};

// A few codes get their constant's name; any other code is given as a number.
std::string windows_error_name(DWORD code) {
    switch (code) {
        case ERROR_INVALID_PARAMETER:
            return "Windows ERROR_INVALID_PARAMETER";
        case ERROR_INVALID_FLAGS:
            return "Windows ERROR_INVALID_FLAGS";
        case ERROR_NO_SUCH_LOGON_SESSION:
            return "Windows ERROR_NO_SUCH_LOGON_SESSION";
        case ERROR_BAD_USERNAME:
            return "Windows ERROR_BAD_USERNAME";
        default:
            return "Windows error code " + std::to_string(code);
    }
}

// The secret is gone from our memory once the call is over.
class WideSecret {
public:
    explicit WideSecret(std::string_view utf8) : text_(to_wide(utf8)) {}
    // SecureZeroMemory is not removed by the optimiser, so the UTF-16 copy of the secret is wiped.
    // Copying is deleted, so there is only one buffer to wipe.
    ~WideSecret() { SecureZeroMemory(text_.data(), text_.size() * sizeof(wchar_t)); }
    WideSecret(const WideSecret&) = delete;
    WideSecret& operator=(const WideSecret&) = delete;
    BYTE* bytes() { return reinterpret_cast<BYTE*>(text_.data()); }
    // In bytes: three UTF-16 units give 6.
    DWORD size() const { return static_cast<DWORD>(text_.size() * sizeof(wchar_t)); }

private:
    std::wstring text_;
};

Result<std::optional<std::string>> decode_blob(const BYTE* blob, DWORD size) {
    // An empty blob is a stored empty secret, not an absent one.
    if (size == 0) return std::optional<std::string>(std::string());
    // An odd byte count cannot be UTF-16LE.
    if (size % 2 != 0) return err(std::string(kBadEncodingText));
    std::wstring units(size / 2, L'\0');
    // Copied into a wstring so the units are aligned for decoding. The copy is wiped before any
    // error is returned.
    CopyMemory(units.data(), blob, size);
    auto text = from_wide_exact(units);
    SecureZeroMemory(units.data(), size);
    if (!text) return err(std::string(kBadEncodingText));
    return std::optional<std::string>(std::move(*text));
}

class CredentialManager : public CredentialStore {
protected:
    Result<std::optional<std::string>> read_impl(const CredentialEntry& entry) override {
        CREDENTIALW* raw = nullptr;
        if (!CredReadW(to_wide(entry.target()).c_str(), CRED_TYPE_GENERIC, 0, &raw)) {
            DWORD code = GetLastError();
            // A missing credential gives an empty result rather than an error.
            if (code == ERROR_NOT_FOUND) return std::optional<std::string>();
            return err(credential_error_text(code));
        }
        std::unique_ptr<CREDENTIALW, CredFreer> cred(raw);
        auto secret = decode_blob(cred->CredentialBlob, cred->CredentialBlobSize);
        // Wipes the blob in the buffer before the unique_ptr frees it.
        SecureZeroMemory(cred->CredentialBlob, cred->CredentialBlobSize);
        return secret;
    }

    Status write_impl(const CredentialEntry& entry, std::string_view secret) override {
        std::wstring target = to_wide(entry.target());
        std::wstring user = to_wide(entry.account());
        std::wstring comment = to_wide(entry.comment());
        std::wstring alias;
        WideSecret blob(secret);
        CREDENTIALW cred{};
        cred.Flags = 0;
        cred.Type = CRED_TYPE_GENERIC;
        cred.TargetName = target.data();
        cred.Comment = comment.data();
        cred.CredentialBlobSize = blob.size();
        // An empty secret is written as a null blob of size 0.
        cred.CredentialBlob = blob.size() ? blob.bytes() : nullptr;
        // Kept beyond the current logon session.
        cred.Persist = CRED_PERSIST_ENTERPRISE;
        cred.AttributeCount = 0;
        cred.Attributes = nullptr;
        // Points at an empty string rather than being null.
        cred.TargetAlias = alias.data();
        cred.UserName = user.data();
        if (!CredWriteW(&cred, 0)) return err(credential_error_text(GetLastError()));
        return {};
    }

    Result<bool> remove_impl(const CredentialEntry& entry) override {
        if (CredDeleteW(to_wide(entry.target()).c_str(), CRED_TYPE_GENERIC, 0)) return true;
        DWORD code = GetLastError();
        // False when there was no credential to delete; any other failure is an error.
        if (code == ERROR_NOT_FOUND) return false;
        return err(credential_error_text(code));
    }
};

}  // namespace

std::string credential_error_text(unsigned long code) {
    if (code == ERROR_NOT_FOUND) return std::string(kNoEntryText);
    // A missing logon session means the store cannot be reached, so it is reported as no access.
    if (code == ERROR_NO_SUCH_LOGON_SESSION) return no_access_text(windows_error_name(code));
    return store_failure_text(windows_error_name(code));
}

CredentialStore& system_credential_store() {
    // Created on the first call. C++ runs that initialisation only once, even when the first calls
    // come from several threads at the same time.
    static CredentialManager store;
    return store;
}

}  // namespace tandrel::platform
