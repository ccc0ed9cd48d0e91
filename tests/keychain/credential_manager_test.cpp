// The commands against the Credential Manager of a throwaway Wine prefix: the credential as
// other programs see it, missing entries, stored secrets we cannot read, our own limits.
#include "platform/windows/credential_manager.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <wincred.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "keychain/commands.h"
#include "keychain/support.h"
#include "platform/credential_store.h"

namespace tandrel::keychain {
namespace {

using testing::repeat;

struct CredFreer {
    void operator()(CREDENTIALW* c) const { CredFree(c); }
};
using Credential = std::unique_ptr<CREDENTIALW, CredFreer>;

// The generic credential of that target as any program reads it, or null.
Credential read_credential(const std::wstring& target) {
    CREDENTIALW* raw = nullptr;
    if (!CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &raw)) return nullptr;
    return Credential(raw);
}

std::vector<std::uint8_t> blob(const CREDENTIALW& c) {
    return {c.CredentialBlob, c.CredentialBlob + c.CredentialBlobSize};
}

// A credential of the same target left by another program, with its own user and comment.
void write_foreign(const std::wstring& target, const std::vector<std::uint8_t>& secret) {
    std::wstring name = target;
    std::wstring user = L"someone else";
    std::wstring comment = L"written by another program";
    std::vector<std::uint8_t> bytes = secret;
    CREDENTIALW c{};
    c.Type = CRED_TYPE_GENERIC;
    c.TargetName = name.data();
    c.UserName = user.data();
    c.Comment = comment.data();
    c.CredentialBlobSize = static_cast<DWORD>(bytes.size());
    c.CredentialBlob = bytes.empty() ? nullptr : bytes.data();
    c.Persist = CRED_PERSIST_LOCAL_MACHINE;
    ASSERT_TRUE(CredWriteW(&c, 0)) << GetLastError();
}

std::vector<std::uint8_t> utf16le(std::u16string_view units) {
    std::vector<std::uint8_t> out;
    for (char16_t u : units) {
        out.push_back(static_cast<std::uint8_t>(u & 0xFF));
        out.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    return out;
}

// One process runs every case here, so accounts are used exactly as named.
using CredentialManagerStore = testing::StoreTest;

TEST_F(CredentialManagerStore, CredentialAsOtherProgramsSeeIt) {
    const auto a = account("anthropic");
    // k, the euro sign, and U+1F600 as a surrogate pair.
    ASSERT_TRUE(keychain_set(a, "k\xE2\x82\xAC\xF0\x9F\x98\x80"));
    Credential c = read_credential(L"anthropic.Tandrel");
    ASSERT_TRUE(c) << "no generic credential anthropic.Tandrel: " << GetLastError();
    EXPECT_EQ(c->Type, static_cast<DWORD>(CRED_TYPE_GENERIC));
    EXPECT_STREQ(c->TargetName, L"anthropic.Tandrel");
    EXPECT_STREQ(c->UserName, L"anthropic");
    EXPECT_TRUE(c->TargetAlias == nullptr || *c->TargetAlias == L'\0');
    EXPECT_EQ(c->Persist, static_cast<DWORD>(CRED_PERSIST_ENTERPRISE));
    EXPECT_EQ(c->Flags, 0u);
    EXPECT_EQ(c->AttributeCount, 0u);
    EXPECT_EQ(blob(*c),
              (std::vector<std::uint8_t>{0x6B, 0x00, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE}));
    ASSERT_NE(c->Comment, nullptr);
    const std::wstring comment = c->Comment;
    for (const wchar_t* part : {L"Tandrel", L"anthropic"})
        EXPECT_NE(comment.find(part), std::wstring::npos) << part;
}

TEST_F(CredentialManagerStore, EmptySecretIsAnEntryWithAnEmptyBlob) {
    const auto a = account("empty-secret");
    ASSERT_TRUE(keychain_set(a, ""));
    Credential c = read_credential(L"empty-secret.Tandrel");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->CredentialBlobSize, 0u);
    auto entry = platform::open_entry(kService, a);
    ASSERT_TRUE(entry);
    auto read = platform::system_credential_store().read(*entry);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, std::optional<std::string>(""));
}

// ERROR_NOT_FOUND (1168) from CredReadW and CredDeleteW is the missing entry, not a failure.
TEST_F(CredentialManagerStore, MissingEntryIsAValueNotAnError) {
    const auto a = account("never-stored");
    auto entry = platform::open_entry(kService, a);
    ASSERT_TRUE(entry);
    auto& store = platform::system_credential_store();
    auto read = store.read(*entry);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, std::nullopt);
    auto removed = store.remove(*entry);
    ASSERT_TRUE(removed) << removed.error();
    EXPECT_FALSE(*removed);

    EXPECT_EQ(get(a), "");
    ASSERT_TRUE(keychain_set(a, "x"));
    removed = store.remove(*entry);
    ASSERT_TRUE(removed) << removed.error();
    EXPECT_TRUE(*removed);
    EXPECT_FALSE(read_credential(L"never-stored.Tandrel"));
    EXPECT_TRUE(keychain_delete(a));
}

TEST_F(CredentialManagerStore, SecondSetReplacesTheOneCredential) {
    const auto a = account("twice");
    ASSERT_TRUE(keychain_set(a, "first"));
    ASSERT_TRUE(keychain_set(a, "second"));
    DWORD count = 0;
    CREDENTIALW** found = nullptr;
    ASSERT_TRUE(CredEnumerateW(L"twice.Tandrel", 0, &count, &found)) << GetLastError();
    EXPECT_EQ(count, 1u);
    CredFree(found);
    EXPECT_EQ(get(a), "second");
}

// Only the target name and the type identify the entry.
TEST_F(CredentialManagerStore, CredentialOfAnotherProgramIsTheSameEntry) {
    const auto a = account("foreign");
    write_foreign(L"foreign.Tandrel", utf16le(u"theirs"));
    EXPECT_EQ(get(a), "theirs");
    ASSERT_TRUE(keychain_set(a, "ours"));
    Credential c = read_credential(L"foreign.Tandrel");
    ASSERT_TRUE(c);
    EXPECT_STREQ(c->UserName, L"foreign");
    EXPECT_EQ(get(a), "ours");
    write_foreign(L"foreign.Tandrel", utf16le(u"theirs again"));
    ASSERT_TRUE(keychain_delete(a));
    EXPECT_FALSE(read_credential(L"foreign.Tandrel"));
}

TEST_F(CredentialManagerStore, BlobThatIsNoUtf16TextIsABadEncoding) {
    const auto a = account("garbled");
    const std::vector<std::uint8_t> blobs[] = {
        {0x6B, 0x00, 0x6B},                               // odd size
        utf16le(std::u16string{u'k', char16_t(0xD83D)}),  // high surrogate at the end
        utf16le(std::u16string{char16_t(0xDE00), u'k'}),  // low surrogate alone
    };
    for (const auto& b : blobs) {
        write_foreign(L"garbled.Tandrel", b);
        auto got = keychain_get(a);
        ASSERT_FALSE(got) << "read as '" << *got << "'";
        EXPECT_EQ(got.error(), "keyring get: Password cannot be UTF-8 encoded");
    }
    // The entry is there all the same: deleting it works.
    EXPECT_TRUE(keychain_delete(a));
    EXPECT_FALSE(read_credential(L"garbled.Tandrel"));
}

// Wine stores any size; the limit of Windows is ours to keep.
TEST_F(CredentialManagerStore, PasswordLimitIs2560BytesOfUtf16) {
    const auto a = account("limit");
    const std::string fits = repeat("\xF0\x9F\x98\x80", 639) + "ab";  // 1280 units
    ASSERT_TRUE(keychain_set(a, fits));
    Credential c = read_credential(L"limit.Tandrel");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->CredentialBlobSize, 2560u);
    for (const std::string& over : {fits + "c", std::string(1281, 'k')}) {
        auto set = keychain_set(a, over);
        ASSERT_FALSE(set);
        EXPECT_EQ(set.error(),
                  "keyring set: Attribute 'password' is longer than platform limit of 2560 chars");
    }
    EXPECT_EQ(get(a), fits);
}

TEST(CredentialErrorText, WindowsErrorsAsTheClientNamesThem) {
    struct Case {
        unsigned long code;
        const char* text;
    };
    const Case cases[] = {
        // Only a write can show it: read and delete take it for no entry.
        {1168, "No matching entry found in secure storage"},
        {1312, "Couldn't access platform secure storage: Windows ERROR_NO_SUCH_LOGON_SESSION"},
        {87, "Platform secure storage failure: Windows ERROR_INVALID_PARAMETER"},
        {1004, "Platform secure storage failure: Windows ERROR_INVALID_FLAGS"},
        {2202, "Platform secure storage failure: Windows ERROR_BAD_USERNAME"},
        {5, "Platform secure storage failure: Windows error code 5"},
        {1783, "Platform secure storage failure: Windows error code 1783"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::credential_error_text(c.code), c.text) << c.code;
}

}  // namespace
}  // namespace tandrel::keychain
