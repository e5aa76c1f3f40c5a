/*
 * Gets the executable's full path and shifts the file name to the buffer's front.
 */
#include "eventlog/executable_name.h"

#include "qd_platform.h"

uint32_t GetExecutableName(char16_t* buffer, uint32_t size) {
    if (size == 0) return QD_E_FAIL;
    uint32_t length = qdsys::GetModuleFileNameW(nullptr, buffer, size);
    // A length equal to the size means a cut path.
    if (length == 0 || length >= size) {
        buffer[0] = 0;
        return QD_E_FAIL;
    }
    char16_t* separator = QDStrRChrW(buffer, QD_PATH_SEPARATOR_W);
    if (separator) QDStrCpyW(buffer, separator + 1);  // the copy may overlap
    return QD_OK;
}
