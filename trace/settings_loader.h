// Reading the trace settings: internals shared by the loader and its tests.
#ifndef ZURUREDU_SETTINGS_LOADER_H
#define ZURUREDU_SETTINGS_LOADER_H

#include <cstdint>

// Key of the six trace settings, under the machine root.
extern const char kTraceSettingsKey[];

// A level name that begins the text (table order), or a decimal number capped
// at 99; anything else gives 0.
uint32_t ParseTraceLevel(const char* text);

// Optional sign and digits up to the first other character; no digits give 0;
// a negative value is stored as its 32-bit two's complement. Magnitudes are
// capped at 4294967295 (positive) and 2147483648 (negative).
uint32_t ParseBufferLength(const char* text);

#endif  // ZURUREDU_SETTINGS_LOADER_H
