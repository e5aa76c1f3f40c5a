// Process information that is the same on every platform.
#include "platform/qd_platform.h"

QDStatus QDProcessGetNameW(char16_t* buffer, uint32_t size) {
    if (!buffer || size == 0) return QD_E_FAIL;
    const uint32_t length = qdsys::GetModuleFileNameW(nullptr, buffer, size);
    if (length == 0 || length >= size) {
        buffer[0] = 0;
        return QD_E_FAIL;
    }
    const char16_t* separator = QDStrRChrW(buffer, QD_PATH_SEPARATOR_W);
    if (separator) QDStrCpyW(buffer, separator + 1);  // the copy may overlap
    return QD_OK;
}
