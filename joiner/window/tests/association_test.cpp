#include "association.h"

#include <gtest/gtest.h>

#include <cwctype>
#include <map>

namespace {

// The machine-wide (`keys`) and per-user (`userKeys`) classes in memory: key paths without regard to
// case, each with a default value of a type. failAtSet makes that set (counted from 1, over both
// scopes) fail, and a refused scope fails every set and delete, as missing rights would.
struct MemoryRegistry : JoinerRegistry {
    struct Value {
        std::wstring text;
        bool expandable = false;
        bool hasValue = false;
    };
    using Keys = std::map<std::wstring, Value>;  // lower-case paths
    Keys keys;
    Keys userKeys;
    int failAtSet = 0;
    int sets = 0;
    bool refuseAllUsers = false;
    bool refuseCurrentUser = false;

    bool refused(ClassesScope scope) const {
        return scope == ClassesScope::AllUsers ? refuseAllUsers : refuseCurrentUser;
    }
    Keys& keysOf(ClassesScope scope) { return scope == ClassesScope::AllUsers ? keys : userKeys; }
    static std::wstring fold(const std::wstring& key) {
        std::wstring lower = key;
        for (wchar_t& c : lower) c = static_cast<wchar_t>(std::towlower(c));
        return lower;
    }
    static bool hasSubkeys(const Keys& store, const std::wstring& key) {
        const std::wstring prefix = fold(key) + L"\\";
        auto next = store.upper_bound(fold(key));
        return next != store.end() && next->first.compare(0, prefix.size(), prefix) == 0;
    }

    bool keyExists(ClassesScope scope, const std::wstring& key) override { return keysOf(scope).count(fold(key)) != 0; }
    std::optional<std::vector<std::uint8_t>> readDefault(ClassesScope scope, const std::wstring& key,
                                                         std::size_t capacity) override {
        auto found = keysOf(scope).find(fold(key));
        if (found == keysOf(scope).end() || !found->second.hasValue) return std::nullopt;
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = 0; i <= found->second.text.size(); ++i) {
            const wchar_t c = i < found->second.text.size() ? found->second.text[i] : 0;
            bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>((c >> 8) & 0xFF));
        }
        if (bytes.size() > capacity) return std::nullopt;
        return bytes;
    }
    bool setDefault(ClassesScope scope, const std::wstring& key, const std::wstring& text, bool expandable) override {
        if (++sets == failAtSet || refused(scope)) return false;
        // Creating a key creates its parents, as RegCreateKeyExW does.
        for (std::size_t slash = key.find(L'\\'); slash != std::wstring::npos; slash = key.find(L'\\', slash + 1)) {
            keysOf(scope)[fold(key.substr(0, slash))];
        }
        keysOf(scope)[fold(key)] = Value{text, expandable, true};
        return true;
    }
    void deleteKey(ClassesScope scope, const std::wstring& key) override {
        if (refused(scope)) return;
        if (!hasSubkeys(keysOf(scope), key)) keysOf(scope).erase(fold(key));
    }

    std::wstring text(const std::wstring& key, ClassesScope scope = ClassesScope::AllUsers) {
        auto found = keysOf(scope).find(fold(key));
        return found == keysOf(scope).end() ? L"<none>" : found->second.text;
    }
    bool expandable(const std::wstring& key, ClassesScope scope = ClassesScope::AllUsers) {
        return keysOf(scope).at(fold(key)).expandable;
    }
};

const std::wstring Program = L"C:\\My Tools\\seamwright.exe";

TEST(Association, FreshSystemRegistersTheFourKeys) {
    MemoryRegistry registry;
    EXPECT_FALSE(isAssociated(registry));
    const AssociationChange change = toggleAssociation(registry, false, Program);
    EXPECT_TRUE(change.checked);
    EXPECT_TRUE(change.notifyShell);
    EXPECT_EQ(registry.text(L".001"), L"Tandrell.Seamwright.001");
    EXPECT_EQ(registry.text(L"Tandrell.Seamwright.001"), L"First part of a larger file");
    // The path with its spaces is quoted in both the icon and the command.
    EXPECT_EQ(registry.text(L"Tandrell.Seamwright.001\\DefaultIcon"), L"\"C:\\My Tools\\seamwright.exe\",0");
    EXPECT_EQ(registry.text(L"Tandrell.Seamwright.001\\shell\\open\\command"),
              L"\"C:\\My Tools\\seamwright.exe\" \"%1\"");
    EXPECT_TRUE(registry.expandable(L"Tandrell.Seamwright.001\\shell\\open\\command"));
    for (const wchar_t* key : {L".001", L"Tandrell.Seamwright.001", L"Tandrell.Seamwright.001\\DefaultIcon"}) {
        EXPECT_FALSE(registry.expandable(key));
    }
    EXPECT_TRUE(isAssociated(registry));
}

TEST(Association, UnregisterRemovesEveryKey) {
    MemoryRegistry registry;
    toggleAssociation(registry, false, Program);
    const AssociationChange change = toggleAssociation(registry, true, Program);
    EXPECT_FALSE(change.checked);
    EXPECT_TRUE(change.notifyShell);
    EXPECT_TRUE(registry.keys.empty());
    EXPECT_FALSE(isAssociated(registry));
    // Unregistering what is not there changes nothing and still unchecks.
    EXPECT_FALSE(toggleAssociation(registry, true, std::nullopt).checked);
}

TEST(Association, CheckMarkAtStart) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::wstring, std::wstring>> keys;
        bool expected;
    } cases[] = {
        {"another program named by .001", {{L".001", L"Other.Joiner"}, {L"Tandrell.Seamwright.001", L"x"}}, false},
        {"ours named while the identifier key is missing", {{L".001", L"Tandrell.Seamwright.001"}}, false},
        {"ours, in other letter case",
         {{L".001", L"tandrell.seamwright.001"}, {L"Tandrell.Seamwright.001", L"x"}},
         false},
        {"ours with more after it",
         {{L".001", L"Tandrell.Seamwright.0012"}, {L"Tandrell.Seamwright.001", L"x"}},
         false},
        {"ours", {{L".001", L"Tandrell.Seamwright.001"}, {L"Tandrell.Seamwright.001", L""}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryRegistry registry;
        for (const auto& [key, text] : c.keys) registry.setDefault(ClassesScope::AllUsers, key, text, false);
        EXPECT_EQ(isAssociated(registry), c.expected);
    }
}

TEST(Association, NothingIsWrittenWithoutTheWholeProgramPath) {
    MemoryRegistry registry;
    for (const std::optional<std::wstring>& path : {std::optional<std::wstring>(), std::optional<std::wstring>(L"")}) {
        const AssociationChange change = toggleAssociation(registry, false, path);
        EXPECT_FALSE(change.checked);
        EXPECT_FALSE(change.notifyShell);
        EXPECT_TRUE(registry.keys.empty());
    }
    // A buffer the path filled may hold it cut short.
    std::vector<wchar_t> buffer(1024, L'a');
    EXPECT_EQ(wholeModulePath(buffer.data(), 1024, 1024), std::nullopt);
    EXPECT_EQ(wholeModulePath(buffer.data(), 0, 1024), std::nullopt);
    EXPECT_EQ(wholeModulePath(buffer.data(), 1023, 1024), std::wstring(1023, L'a'));
}

TEST(Association, AFailedStepStopsAndLeavesWhatItWrote) {
    MemoryRegistry registry;
    registry.failAtSet = 3;  // the icon key, for all users
    const AssociationChange change = toggleAssociation(registry, false, Program);
    EXPECT_EQ(registry.text(L".001"), L"Tandrell.Seamwright.001");
    EXPECT_EQ(registry.text(L"Tandrell.Seamwright.001"), L"First part of a larger file");
    EXPECT_EQ(registry.text(L"Tandrell.Seamwright.001\\DefaultIcon"), L"<none>");
    EXPECT_EQ(registry.text(L"Tandrell.Seamwright.001\\shell\\open\\command"), L"<none>");
    // The current user's classes then get the whole registration.
    EXPECT_TRUE(change.checked);
    EXPECT_TRUE(change.notifyShell);
    EXPECT_EQ(registry.text(L"Tandrell.Seamwright.001\\shell\\open\\command", ClassesScope::CurrentUser),
              L"\"C:\\My Tools\\seamwright.exe\" \"%1\"");
}

// Without rights for the machine-wide classes, as for a program started normally under UAC, the
// association goes to the current user's with the same keys, and the check mark follows it.
TEST(Association, PerUserWhereTheMachineWideClassesAreRefused) {
    MemoryRegistry registry;
    registry.refuseAllUsers = true;
    const AssociationChange change = toggleAssociation(registry, false, Program);
    EXPECT_TRUE(change.checked);
    EXPECT_TRUE(change.notifyShell);
    EXPECT_TRUE(registry.keys.empty());
    const ClassesScope user = ClassesScope::CurrentUser;
    EXPECT_EQ(registry.text(L".001", user), L"Tandrell.Seamwright.001");
    EXPECT_EQ(registry.text(L"Tandrell.Seamwright.001", user), L"First part of a larger file");
    EXPECT_EQ(registry.text(L"Tandrell.Seamwright.001\\DefaultIcon", user), L"\"C:\\My Tools\\seamwright.exe\",0");
    EXPECT_EQ(registry.text(L"Tandrell.Seamwright.001\\shell\\open\\command", user),
              L"\"C:\\My Tools\\seamwright.exe\" \"%1\"");
    EXPECT_TRUE(registry.expandable(L"Tandrell.Seamwright.001\\shell\\open\\command", user));
    EXPECT_TRUE(isAssociated(registry));

    const AssociationChange removed = toggleAssociation(registry, true, Program);
    EXPECT_FALSE(removed.checked);
    EXPECT_TRUE(removed.notifyShell);
    EXPECT_TRUE(registry.userKeys.empty());
    EXPECT_FALSE(isAssociated(registry));
}

TEST(Association, BothScopesFailingLeavesTheItemUnchecked) {
    MemoryRegistry registry;
    registry.refuseAllUsers = true;
    registry.refuseCurrentUser = true;
    const AssociationChange change = toggleAssociation(registry, false, Program);
    EXPECT_FALSE(change.checked);
    EXPECT_FALSE(change.notifyShell);
    EXPECT_TRUE(registry.keys.empty());
    EXPECT_TRUE(registry.userKeys.empty());
    EXPECT_FALSE(isAssociated(registry));
}

// The shell sees the current user's .001 where there is one, else the machine-wide one.
TEST(Association, CheckMarkFollowsWhatTheShellSees) {
    using Keys = std::vector<std::pair<std::wstring, std::wstring>>;
    const struct {
        const char* name;
        Keys allUsers;
        Keys user;
        bool expected;
    } cases[] = {
        {"per user only", {}, {{L".001", L"Tandrell.Seamwright.001"}, {L"Tandrell.Seamwright.001", L"x"}}, true},
        {"identifier per user, .001 machine-wide",
         {{L".001", L"Tandrell.Seamwright.001"}},
         {{L"Tandrell.Seamwright.001", L"x"}},
         true},
        {"machine-wide ours, but the user's .001 names another program",
         {{L".001", L"Tandrell.Seamwright.001"}, {L"Tandrell.Seamwright.001", L"x"}},
         {{L".001", L"Other.Joiner"}},
         false},
        {"machine-wide another program, per user ours",
         {{L".001", L"Other.Joiner"}},
         {{L".001", L"Tandrell.Seamwright.001"}, {L"Tandrell.Seamwright.001", L"x"}},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryRegistry registry;
        for (const auto& [key, text] : c.allUsers) registry.setDefault(ClassesScope::AllUsers, key, text, false);
        for (const auto& [key, text] : c.user) registry.setDefault(ClassesScope::CurrentUser, key, text, false);
        EXPECT_EQ(isAssociated(registry), c.expected);
    }
}

}  // namespace
