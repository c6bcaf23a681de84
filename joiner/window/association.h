#pragma once
// The .001 association: whether it is in place, and the menu command that registers or removes
// it. The registry is reached through JoinerRegistry, so that tests can hand a registry in memory.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr const wchar_t* AssociationProgId = L"Tandrell.Seamwright.001";
inline constexpr const wchar_t* AssociationExtension = L".001";
inline constexpr const wchar_t* AssociationDescription = L"First part of a larger file";

// Where the keys are kept: the machine-wide classes (HKEY_LOCAL_MACHINE\Software\Classes), which a
// program started without elevation cannot write, or the current user's
// (HKEY_CURRENT_USER\Software\Classes), which Windows merges over them.
enum class ClassesScope { AllUsers, CurrentUser };

// Keys of one scope, named by their path below it ("Tandrell.Seamwright.001\shell\open\command").
class JoinerRegistry {
public:
    virtual ~JoinerRegistry() = default;
    virtual bool keyExists(ClassesScope scope, const std::wstring& key) = 0;
    // The key's default value read into a buffer of `capacity` bytes; none when the read fails
    // (a value larger than the buffer included).
    virtual std::optional<std::vector<std::uint8_t>> readDefault(ClassesScope scope, const std::wstring& key,
                                                                 std::size_t capacity) = 0;
    // Creates or opens the key and sets its default value, REG_EXPAND_SZ when expandable, else REG_SZ.
    virtual bool setDefault(ClassesScope scope, const std::wstring& key, const std::wstring& text, bool expandable) = 0;
    // Deletes a key without subkeys; a key that cannot be deleted stays.
    virtual void deleteKey(ClassesScope scope, const std::wstring& key) = 0;
};

// The check mark at start-up: the identifier's key exists and .001 names our program identifier,
// as the shell sees them: the current user's .001 where it has one, else the machine-wide one.
bool isAssociated(JoinerRegistry& registry);

struct AssociationChange {
    bool checked;      // the item's check mark afterwards
    bool notifyShell;  // SHChangeNotify with SHCNE_ASSOCCHANGED follows
};

// The menu command: removes the association from both scopes when the item is checked, else
// registers the program at programPath for all users or, where that cannot be written, for the
// current user; without a path (it could not be read whole) nothing is written.
AssociationChange toggleAssociation(JoinerRegistry& registry, bool checked,
                                    const std::optional<std::wstring>& programPath);

// The executable's path from a buffer that GetModuleFileNameW filled with `length` characters; none
// when the path filled the whole buffer and so may be cut short, or is empty.
std::optional<std::wstring> wholeModulePath(const wchar_t* buffer, std::uint32_t length, std::uint32_t capacity);
