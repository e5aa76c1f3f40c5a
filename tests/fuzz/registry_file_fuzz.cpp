// The registry store parser with any file: a document it accepts serialises
// to a file it accepts again, unchanged by a second round, and a value set
// in it is found again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/posix/registry_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::optional<qdreg::RegistryDocument> document = qdreg::RegistryDocument::Parse(bytes);
    if (!document) return 0;
    const std::string first = document->Serialize();
    std::optional<qdreg::RegistryDocument> again = qdreg::RegistryDocument::Parse(first);
    if (!again || again->Serialize() != first) std::abort();

    const std::string key = "HKEY_LOCAL_MACHINE\\Software\\Fuzz";
    again->SetString(key, "Value", u"text \"quoted\" \\ back");
    std::optional<qdreg::RegistryDocument> edited = qdreg::RegistryDocument::Parse(again->Serialize());
    if (!edited) std::abort();
    std::optional<qdreg::RegistryValue> value = edited->Find(key, "value");
    if (!value || !value->isString || value->text != u"text \"quoted\" \\ back") std::abort();
    edited->Delete(key, "Value");
    if (edited->Find(key, "Value")) std::abort();
    return 0;
}
