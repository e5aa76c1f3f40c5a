// The registry store's file format: the text that regedit exports and imports.
// A document keeps every original line so that a write changes only the lines
// of the value it sets or deletes; everything else is serialised unchanged.
#ifndef QD_REGISTRY_FILE_H
#define QD_REGISTRY_FILE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qdreg {

// A value as a reader sees it: a string (quoted or hex(1) data), or the raw
// bytes of any other type (dword, hex, hex(N)).
struct RegistryValue {
    bool isString = false;
    std::u16string text;         // strings: the characters before the first null
    std::vector<uint8_t> bytes;  // other types: the data bytes
};

// Why a store file cannot be parsed: the line (1 for the first; 0 when the
// file as a whole is wrong) and what is wrong there.
struct ParseProblem {
    size_t line = 0;
    std::string reason;
};

// One logical item of a store file: a line, or a value with its continuation
// lines. `raw` is its exact text with every line ending.
struct RegistryEntry {
    enum class Kind { Other, KeyHeader, KeyDeletion, Value, ValueDeletion };
    Kind kind = Kind::Other;
    std::string raw;
    std::string key;   // headers: the key; values: the key of their section ("" = none)
    std::string name;  // values: the unescaped name
    bool quotedForm = true;    // values: quoted text, or else hex data
    uint32_t hexType = 0;      // hex data: 4 for dword:, N for hex(N):, 3 for hex:
    std::string quoted;        // quoted data, unescaped
    std::vector<uint8_t> hex;  // hex data bytes
};

class RegistryDocument {
public:
    // A document with the format's first line and nothing else.
    RegistryDocument();

    // Parses the bytes of a store file: UTF-8 with or without a byte order mark,
    // or UTF-16LE with one. An empty input is an empty store. Returns nothing
    // when the bytes are not a registry text file, with why in `problem` (may be null).
    static std::optional<RegistryDocument> Parse(const std::string& bytes, ParseProblem* problem = nullptr);

    // Key paths are full ("HKEY_LOCAL_MACHINE\Software\..."), names and paths
    // UTF-8; both compare without regard to ASCII case. An empty name is the
    // key's default value ("@").
    std::optional<RegistryValue> Find(const std::string& key, const std::string& name) const;
    void SetString(const std::string& key, const std::string& name, const std::u16string& text);
    // Returns true when a value was removed.
    bool Delete(const std::string& key, const std::string& name);

    // The file bytes, in the encoding the file was read in: UTF-16LE with its
    // byte order mark, UTF-8 with or without one; a new document is UTF-8
    // without a mark.
    std::string Serialize() const;

    // True for key paths and value names that the format can hold on one line.
    static bool IsStorableName(const std::string& text);

private:
    static bool ParseLines(const std::string& text, RegistryDocument& document, ParseProblem& problem);

    // Index of the entry that gives the value its current state; SIZE_MAX when
    // the value is absent.
    size_t FindEffective(const std::string& key, const std::string& name) const;
    // Index after which a new value of `key` belongs; SIZE_MAX when no live
    // section of the key exists.
    size_t FindInsertionPoint(const std::string& key) const;
    void EnsureEndsWithNewline(size_t index);

    enum class Encoding { Utf8, Utf8WithMark, Utf16LeWithMark };

    std::vector<RegistryEntry> entries_;
    std::string newline_ = "\n";  // ending for lines this document adds
    Encoding encoding_ = Encoding::Utf8;
};

}  // namespace qdreg

#endif  // QD_REGISTRY_FILE_H
