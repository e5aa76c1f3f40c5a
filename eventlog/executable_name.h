// The file name of the running process's executable.
#ifndef ZURUREDU_EXECUTABLE_NAME_H
#define ZURUREDU_EXECUTABLE_NAME_H

#include <cstdint>

// The executable's file name without its directory into `buffer` (`size`
// characters): 0, or QD_E_FAIL with the buffer emptied when the path cannot
// be had or does not fit.
uint32_t GetExecutableName(char16_t* buffer, uint32_t size);

#endif  // ZURUREDU_EXECUTABLE_NAME_H
