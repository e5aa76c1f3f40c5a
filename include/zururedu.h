/* zururedu: trace lines and hex dumps for host modules.
 *
 * A host module calls DebugMessage / vDebugMessage for one trace line and
 * debug_dump_buffer for a hexadecimal dump. What is traced and where is read
 * once per process from the registry (see docs/configuration.md); DConfig is
 * the exported record that holds those settings. */
#ifndef ZURUREDU_H
#define ZURUREDU_H

#include <stdarg.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#  if defined(ZURUREDU_BUILD)
#    define ZURUREDU_API __declspec(dllexport)
#  else
#    define ZURUREDU_API __declspec(dllimport)
#  endif
#else
#  define ZURUREDU_API __attribute__((visibility("default")))
#endif

/* Formats are checked against the platform's C library, which formats them:
 * on MinGW GCC's "printf" archetype is the Microsoft C library's (%I64d, %S). */
#if defined(__GNUC__)
#  define ZURUREDU_PRINTF(fmt, first) __attribute__((format(printf, fmt, first)))
#else
#  define ZURUREDU_PRINTF(fmt, first)
#endif

/* Message levels: a line is traced when its level is at most the configured
 * level and the configured level is not ZURUREDU_LEVEL_NONE. */
#define ZURUREDU_LEVEL_NONE    0u
#define ZURUREDU_LEVEL_FATAL   1u
#define ZURUREDU_LEVEL_ERROR   2u
#define ZURUREDU_LEVEL_WARNING 3u
#define ZURUREDU_LEVEL_INOUT   4u
#define ZURUREDU_LEVEL_INFO    10u
#define ZURUREDU_LEVEL_VERBOSE 99u

/* Values of DConfig.state. */
#define ZURUREDU_STATE_SET_UP     0
#define ZURUREDU_STATE_NOT_LOADED 1
#define ZURUREDU_STATE_OFF        2

/* The trace configuration. Field order and widths are part of the interface:
 * level 0, buflen 4, state 8, mutex 12, pid 16, modules 20, toDebugger 276,
 * append 278, traceFile 280; 536 bytes in all. Read it, never write it. */
typedef struct DConfigRecord {
    uint32_t level;          /* 0..99 once loaded; 123 before the first call */
    uint32_t buflen;         /* most data bytes one dump shows */
    int32_t  state;          /* ZURUREDU_STATE_* */
    uint32_t mutex;          /* trace mutex handle of the platform layer; all bits set = none */
    uint32_t pid;            /* process id taken when loading began */
    char     modules[256];   /* module filter list, zero-terminated */
    uint16_t toDebugger;     /* nonzero: lines go to the debugger channel */
    uint16_t append;         /* nonzero: the trace file is continued, not emptied */
    char     traceFile[256]; /* path of the trace file; empty = none */
} DConfigRecord;

extern ZURUREDU_API DConfigRecord DConfig;

/* Writes one trace line "<header><message>\n" of at most 399 characters.
 * The result carries no status. */
ZURUREDU_API int DebugMessage(const char *module, uint32_t level, const char *format, ...)
    ZURUREDU_PRINTF(3, 4);
ZURUREDU_API int vDebugMessage(const char *module, uint32_t level, const char *format, va_list args)
    ZURUREDU_PRINTF(3, 0);

/* Writes a titled hexadecimal dump of at most DConfig.buflen bytes of `data`.
 * `title` may be null (no title line); `reserved` is ignored. */
ZURUREDU_API int debug_dump_buffer(const char *module, uint32_t level, const char *title,
                                   const void *data, uint32_t length, uint32_t reserved);

#ifdef __cplusplus
}
#endif

/* The recommended way to trace a line: the level gate runs inline in front of
 * the call, so a refused line costs one load and a comparison, and neither
 * `module` nor the format arguments are evaluated. The call is made when
 * `level` passes DConfig.level. Before the settings are loaded that field
 * holds 123, above every level, so the first call is made and loads them;
 * while they load it holds 123 or the loaded level, never a smaller one.
 * DebugMessage then applies every gate itself.
 * A level above 123 is refused even before the settings are loaded, so such
 * a line as the first call of a process does not load them (no defaults are
 * written back, no banner appears until a call that can trace). No level
 * above 99 is ever traced; the gate stays one comparison for every call.
 *   ZURUREDU_TRACE("NETWORK", ZURUREDU_LEVEL_INFO, "sent %d bytes", n); */
#if defined(__GNUC__)
#  define ZURUREDU_CONFIG_LEVEL() __atomic_load_n(&DConfig.level, __ATOMIC_RELAXED)
#else
#  define ZURUREDU_CONFIG_LEVEL() (*(volatile const uint32_t *)&DConfig.level)
#endif
#define ZURUREDU_TRACE(module_, level_, ...)                                              \
    do {                                                                                  \
        const uint32_t zururedu_level_ = (level_);                                        \
        const uint32_t zururedu_configured_ = ZURUREDU_CONFIG_LEVEL();                    \
        if (zururedu_configured_ != ZURUREDU_LEVEL_NONE && zururedu_level_ <= zururedu_configured_) \
            DebugMessage((module_), zururedu_level_, __VA_ARGS__);                        \
    } while (0)

#endif /* ZURUREDU_H */
