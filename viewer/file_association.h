#pragma once
#include <cstddef>

#include "wide_text.h"

// The few registry operations the association needs, on keys below HKEY_CLASSES_ROOT named by
// their path ("Ovela\shell\open\command"). The program passes the real registry, tests a fake.
struct RegistryValue {
    bool found = false;     // read succeeded
    bool isString = false;  // of type REG_SZ
    WideText text;
};

class ClassesRegistry {
public:
    virtual ~ClassesRegistry() = default;
    // Creates the key when needed and sets its unnamed value.
    virtual bool setKeyText(const WideText& key, const WideText& text) = 0;
    virtual bool keyExists(const WideText& key) = 0;
    // Opens the key, creating it when missing.
    virtual bool createKey(const WideText& key) = 0;
    // An empty name is the key's unnamed value.
    virtual RegistryValue readValue(const WideText& key, const WideText& name) = 0;
    virtual bool writeValue(const WideText& key, const WideText& name, const WideText& text) = 0;
    virtual bool deleteValue(const WideText& key, const WideText& name) = 0;
};

inline constexpr const char* ProgramIdentifier = "Ovela";
inline constexpr const char* BackupValueName = "BeforeOvela";
// Registry texts are read into buffers of this many characters; a longer value counts as absent.
inline constexpr size_t RegistryTextBuffer = 2000;

inline constexpr const char* AssociationTitle = "Ovela";
inline constexpr const char* RegisterQuestion =
    "This will associate .jpg .jpeg .gif .bmp to this application.\n"
    "Old association, if exists, will be saved if a later unregistering is needed.\nContinue ?";
inline constexpr const char* RegisterDone = "Extensions successfully registered.";
inline constexpr const char* UnregisterQuestion =
    "This will dissociate .jpg .gif .bmp with this application.\n"
    "(This will be possible if you have registered extensions with version 1.4)\nContinue ?";
inline constexpr const char* UnregisterDone = "Extensions restored to old association (when available)";
// The program's own path could not be read whole (1000 characters or more).
inline constexpr const char* RegisterFailed =
    "The program's path is too long: the file types could not be registered.";

// Points `extension` at `identifier`, keeping a different previous identifier in BeforeOvela;
// with a description, and with both a program file and a verb, first writes the identifier's
// key, its open command and its icon. An empty text skips its part.
void registerExtension(ClassesRegistry& registry, const WideText& identifier, const WideText& description,
                       const WideText& programFile, const WideText& verb, const WideText& argument,
                       const WideText& extension);

// Puts the identifier kept in BeforeOvela back and removes that value.
void restoreExtension(ClassesRegistry& registry, const WideText& extension);

// The registry work of the Register button: the identifier for `programFile`, then .jpg, .jpeg,
// .gif and .bmp pointed at it. Without a program file (its path did not fit) nothing is written
// and the result is false: extensions pointed at an identifier without a command open nothing.
bool registerPictureExtensions(ClassesRegistry& registry, const WideText& programFile);

// The registry work of the Unregister button: .jpg, .gif and .bmp restored (.jpeg stays).
void restorePictureExtensions(ClassesRegistry& registry);
