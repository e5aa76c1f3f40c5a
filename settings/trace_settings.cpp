/*
 * Reads one setting and steps past its leading blanks by moving a pointer, so the value lives only
 * as long as the caller's text buffer.
 */
#include "settings/trace_settings.h"

#include "platform/qd_platform.h"
#include "settings/registry_strings.h"

uint32_t ReadTraceSetting(const RegKeyRef* key, const TraceSettingDefinition& setting,
                          char (&text)[kSettingTextSize], const char** value) {
    if (!key) return QD_E_FAIL;
    uint32_t capacity = kSettingReadCapacity;
    uint32_t status = RegReadString(key, setting.name, text, &capacity);
    if (status != 0) return status;
    const char* start = text;
    while (*start == ' ' || *start == '\t') ++start;
    *value = start;
    return 0;
}
