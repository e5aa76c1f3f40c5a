/*
 * Sets or clears environment variables for tests and reads the machine's host name as UTF-16,
 * giving an empty string when it cannot be read or converted.
 */
#include <stdlib.h>
#include <unistd.h>

#include "platform/utf.h"
#include "test_env.h"

void SetTestEnv(const std::string& name, const std::string& value) {
    if (value.empty()) {
        unsetenv(name.c_str());
    } else {
        setenv(name.c_str(), value.c_str(), 1);
    }
}

std::u16string SystemHostName() {
    // The zeroed last byte is kept out of the call, so the name stays terminated at full length.
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return std::u16string();
    std::u16string wide;
    if (!qdutf::Utf8ToUtf16(name, std::char_traits<char>::length(name), wide, qdutf::OnInvalid::Fail)) return {};
    return wide;
}
