#pragma once
#include <string>

// The few registry operations the association needs, on keys below HKEY_CLASSES_ROOT named by
// their path ("Ovela\shell\open\command"). The program passes the real registry, tests a fake.
struct RegistryValue {
    bool found = false;     // read succeeded
    bool isString = false;  // of type REG_SZ
    std::string text;
};

class ClassesRegistry {
public:
    virtual ~ClassesRegistry() = default;
    // Creates the key when needed and sets its unnamed value.
    virtual bool setKeyText(const std::string& key, const std::string& text) = 0;
    virtual bool keyExists(const std::string& key) = 0;
    // Opens the key, creating it when missing.
    virtual bool createKey(const std::string& key) = 0;
    // An empty name is the key's unnamed value.
    virtual RegistryValue readValue(const std::string& key, const std::string& name) = 0;
    virtual bool writeValue(const std::string& key, const std::string& name, const std::string& text) = 0;
    virtual bool deleteValue(const std::string& key, const std::string& name) = 0;
};

inline constexpr const char* ProgramIdentifier = "Ovela";
inline constexpr const char* BackupValueName = "BeforeOvela";
// Registry texts are read into buffers of this many bytes; a longer value counts as absent.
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

// Points `extension` at `identifier`, keeping a different previous identifier in BeforeOvela;
// with a description, and with both a program file and a verb, first writes the identifier's
// key, its open command and its icon. An empty text skips its part.
void registerExtension(ClassesRegistry& registry, const std::string& identifier, const std::string& description,
                       const std::string& programFile, const std::string& verb, const std::string& argument,
                       const std::string& extension);

// Puts the identifier kept in BeforeOvela back and removes that value.
void restoreExtension(ClassesRegistry& registry, const std::string& extension);

// The registry work of the Register button: the identifier for `programFile`, then .jpg, .jpeg,
// .gif and .bmp pointed at it.
void registerPictureExtensions(ClassesRegistry& registry, const std::string& programFile);

// The registry work of the Unregister button: .jpg, .gif and .bmp restored (.jpeg stays).
void restorePictureExtensions(ClassesRegistry& registry);
