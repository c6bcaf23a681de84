#pragma once
#include <cstddef>
#include <vector>

#include "wide_text.h"

// Where class registrations are kept: for all users (HKEY_LOCAL_MACHINE\Software\Classes, which a
// program started without elevation cannot write) or for the current user
// (HKEY_CURRENT_USER\Software\Classes, which needs no rights and which Windows merges over the
// machine-wide classes).
enum class ClassesStore { AllUsers, CurrentUser };

// The few registry operations the association needs, on keys of one store named by their path
// below it ("Ovela\shell\open\command"). The program passes the real registry, tests a fake.
struct RegistryValue {
    bool found = false;     // read succeeded
    bool isString = false;  // of type REG_SZ
    bool isBare = false;    // of type REG_NONE without data: a name that only marks something
    WideText text;
};

// A value exactly as stored, whatever its type, so that it can be put back unchanged.
struct StoredValue {
    long failure = 0;  // why it could not be read; 0 when `found` tells
    bool found = false;
    unsigned long type = 0;
    std::vector<unsigned char> bytes;
};
// Values above this size are not read whole (failure ERROR_MORE_DATA).
inline constexpr size_t StoredValueLimit = 65536;

// Results are Win32 error codes: 0 (ERROR_SUCCESS) or why the call failed.
class ClassesRegistry {
public:
    virtual ~ClassesRegistry() = default;
    // Creates the key when needed and sets its unnamed value.
    virtual long setKeyText(ClassesStore store, const WideText& key, const WideText& text) = 0;
    virtual bool keyExists(ClassesStore store, const WideText& key) = 0;
    // Opens the key, creating it when missing.
    virtual long createKey(ClassesStore store, const WideText& key) = 0;
    // An empty name is the key's unnamed value.
    virtual RegistryValue readValue(ClassesStore store, const WideText& key, const WideText& name) = 0;
    virtual long writeValue(ClassesStore store, const WideText& key, const WideText& name, const WideText& text) = 0;
    // A value without data (REG_NONE), as OpenWithProgids lists program identifiers.
    virtual long writeEmptyValue(ClassesStore store, const WideText& key, const WideText& name) = 0;
    virtual long deleteValue(ClassesStore store, const WideText& key, const WideText& name) = 0;
    // A missing value is found = false with failure 0, as is a value of a missing key.
    virtual StoredValue readStoredValue(ClassesStore store, const WideText& key, const WideText& name) = 0;
    virtual long writeStoredValue(ClassesStore store, const WideText& key, const WideText& name,
                                  const StoredValue& value) = 0;
    // The key with its values and all its subkeys.
    virtual long deleteKeyTree(ClassesStore store, const WideText& key) = 0;
    // The program identifier of the choice the user made in Explorer for the extension (ProgId of
    // FileExts\<extension>\UserChoice). It takes precedence over any registration, and no
    // program may write it.
    virtual RegistryValue readUserChoice(const WideText& extension) = 0;
};

inline constexpr const char* ProgramIdentifier = "Ovela";
inline constexpr const char* BackupValueName = "BeforeOvela";
inline constexpr const char* OpenWithListKey = "OpenWithProgids";
// Registry texts are read into buffers of this many characters; a longer value counts as absent.
inline constexpr size_t RegistryTextBuffer = 2000;

inline constexpr const char* AssociationTitle = "Ovela";
inline constexpr const char* RegisterQuestion =
    "This will associate .jpg .jpeg .gif .bmp to this application.\n"
    "Old association, if exists, will be saved if a later unregistering is needed.\nContinue ?";
inline constexpr const char* RegisterDone = "Extensions successfully registered.";
inline constexpr const char* RegisterDoneForUser = "Extensions successfully registered for the current user.";
inline constexpr const char* RegisterNotDone = "The file types could not be registered: ";
inline constexpr const char* UserChoiceKept = "\n\nWindows keeps opening ";
inline constexpr const char* ChosenProgramKept = " with the program chosen for them.";
inline constexpr const char* RegisteredProgramKept = " with another program registered for them.";
inline constexpr const char* UserChoiceHowToChange =
    " To change that, right-click such a file and choose Open with > Choose another app > Ovela > Always.";
inline constexpr const char* UnregisterQuestion =
    "This will dissociate .jpg .gif .bmp with this application.\n"
    "(This will be possible if you have registered extensions with version 1.4)\nContinue ?";
inline constexpr const char* UnregisterDone = "Extensions restored to old association (when available)";
inline constexpr const char* RestoredForUser = "\nRestored for the current user: ";
inline constexpr const char* RestoredForAllUsers = "\nRestored for all users: ";
inline constexpr const char* NotRestoredForUser = "\nCould not restore for the current user: ";
inline constexpr const char* NotRestoredForAllUsers = "\nCould not restore for all users: ";
// The program's own path could not be read whole (1000 characters or more).
inline constexpr const char* RegisterFailed = "The program's path is too long: the file types could not be registered.";

// Points `extension` at `identifier` in `store`, keeping a different previous identifier in
// BeforeOvela (per user, an extension without a value of its own keeps a value without data there,
// so that unregistering removes the viewer's instead of inventing one) and listing the identifier
// under the extension's OpenWithProgids; with a description, and with both a program file and a
// verb, first writes the identifier's key, its open command and its icon. An empty text skips its
// part. Stops at the first failing call and returns its code; 0 when everything was written.
long registerExtension(ClassesRegistry& registry, ClassesStore store, const WideText& identifier,
                       const WideText& description, const WideText& programFile, const WideText& verb,
                       const WideText& argument, const WideText& extension);

struct RestoreResult {
    bool restored = false;  // the kept identifier is the extension's again
    long failure = 0;       // code of the call that failed, 0 for none
};

// Puts the identifier kept in BeforeOvela of `store` back (a value without data there: removes the
// extension's unnamed value) and removes BeforeOvela. Only an extension that still names the viewer
// is changed: one that another program took over since keeps that program, and its kept identifier
// is dropped.
RestoreResult restoreExtension(ClassesRegistry& registry, ClassesStore store, const WideText& extension);

struct RegisterOutcome {
    bool programPathMissing = false;  // nothing was tried
    bool registered = false;
    ClassesStore store = ClassesStore::AllUsers;  // where it was written, when registered
    long failure = 0;                             // why the per-user registering failed, when not registered
    // Read back after registering: extensions that open with another program because the user's
    // choice in Explorer names it, or because another registration wins (the current user's over
    // the machine-wide one).
    std::vector<WideText> chosenElsewhere;
    std::vector<WideText> registeredElsewhere;
};

// The registry work of the Register button: the identifier for `programFile`, then .jpg, .jpeg,
// .gif and .bmp pointed at it, for all users or, where that cannot be written, for the current
// user. A store that fails part way is given back what it had before the next one is tried.
// Without a program file (its path did not fit) nothing is written: extensions pointed at an
// identifier without a command open nothing.
RegisterOutcome registerPictureExtensions(ClassesRegistry& registry, const WideText& programFile);

struct UnregisterOutcome {
    std::vector<WideText> restoredForAllUsers;
    std::vector<WideText> restoredForUser;
    long allUsersFailure = 0;
    long userFailure = 0;
};

// The registry work of the Unregister button: .jpg, .gif and .bmp restored in both stores (.jpeg
// stays), the viewer's OpenWithProgids values removed, and in a store where no extension names the
// viewer any more, its identifier's key too.
UnregisterOutcome restorePictureExtensions(ClassesRegistry& registry);

// The system's description of an error code (FormatMessageW on Windows).
using ErrorDescriber = WideText (*)(long code);

// What the message after each button says, and its icon.
enum class ReportIcon { Information, Warning, Error };
struct AssociationReport {
    WideText text;
    ReportIcon icon = ReportIcon::Information;
};
AssociationReport registerReport(const RegisterOutcome& outcome, ErrorDescriber describe);
AssociationReport unregisterReport(const UnregisterOutcome& outcome, ErrorDescriber describe);
