// The meaning of setting texts: level names, numbers, module lists. Pure
// functions on text; the loader and the command-line tool share them.
#ifndef ZURUREDU_SETTING_TEXT_H
#define ZURUREDU_SETTING_TEXT_H

#include <cstdint>

struct TraceLevelName {
    const char* name;  // null ends the table
    uint16_t level;
};
// Searched in this order: "verbose" 99, "info" 10, "inout" 4, "warning" 3,
// "error" 2, "fatal" 1, "none" 0.
extern const TraceLevelName traceLevelNames[];

// A level name that begins the text (table order), or a decimal number capped
// at 99; anything else gives 0.
uint32_t ParseTraceLevel(const char* text);

// Optional sign and digits up to the first other character; no digits give 0;
// a negative value is stored as its 32-bit two's complement. Magnitudes are
// capped at 4294967295 (positive) and 2147483648 (negative).
uint32_t ParseBufferLength(const char* text);

// Splits `list` at runs of " ,\t\n". True when the first entry starts with
// '*' or is "all" (any case), or when an entry equals `module` ignoring case.
// An empty list admits nothing; a null module is taken as "". `list` is never written.
bool ModuleListAdmits(const char* list, const char* module);
// True when the list's first entry admits every module.
bool ModuleListAdmitsAll(const char* list);
// True for the characters that separate the entries of a module list.
bool IsModuleListSeparator(char c);

// "Trace with OutputDebugString": only "yes" (any case) chooses the debugger channel.
bool DebuggerChosen(const char* text);
// "Trace Append": only "no" (any case) empties a trace file of the same name.
bool AppendChosen(const char* text);

#endif  // ZURUREDU_SETTING_TEXT_H
