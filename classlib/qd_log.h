// The logger framework of the class library: entries with named fields, the
// logger that makes and hands them on, and the base of line writers.
#ifndef QD_CLASSLIB_LOG_H
#define QD_CLASSLIB_LOG_H

#include <cstdint>
#include <utility>
#include <vector>

#include "classlib/qd_io.h"
#include "classlib/qd_reference.h"
#include "classlib/qd_string.h"

namespace qd {
namespace log {

// One log event: named fields whose values are counted objects; a value's
// text is its toString().
class ILogEntry : public IQDUnknown {
public:
    // Keeps `value` under `name` until the entry goes, replacing an earlier value.
    virtual void setField(const String& name, const Reference<Object>& value) = 0;
    // The value under `name`; raises when the entry has no such field.
    virtual Reference<Object> getField(const String& name) const = 0;
    virtual bool hasField(const String& name) const = 0;
};

// Receives each entry that a logger logs.
class ILogProcessor : public IQDUnknown {
public:
    virtual void process(ILogEntry* entry) = 0;
};

// The entry that loggers make; also made by hand where entries are tested.
class LogEntry : public ComObject, public ILogEntry {
public:
    void AddRef() override { ComObject::AddRef(); }
    void Release() override { ComObject::Release(); }

    void setField(const String& name, const Reference<Object>& value) override;
    Reference<Object> getField(const String& name) const override;
    bool hasField(const String& name) const override;

private:
    std::vector<std::pair<String, Reference<Object>>> fields_;
};

// A named logger. Its entries carry the field "name" (the logger's name) and
// the standard fields switched on with enableField: "sequence" (1, 2, ... per
// logger), "thread" (the thread identifier), "timestamp" (local time, as
// "YYYY-MM-DD hh:mm:ss.mmm"), "level" (the level in decimal) and "text". All
// standard fields are on when a logger is made; a new logger is disabled and
// has no processor.
class Logger : public Object {
public:
    explicit Logger(const String& name);

    String toString() const override { return name_; }

    // Switches a standard field on or off; raises for any other name.
    virtual void enableField(const String& field, bool on);
    // A new entry of `level` with `text`, holding the enabled standard fields.
    Reference<ILogEntry> getLogEntry(int32_t level, const String& text);
    // Hands the entry to the processor while the logger is enabled and has one.
    void log(ILogEntry* entry);

    void setProcessor(const Reference<ILogProcessor>& processor) { processor_ = processor; }
    void setEnabled(bool enabled) { enabled_ = enabled; }

private:
    String name_;
    Reference<ILogProcessor> processor_;
    bool enabled_ = false;
    uint32_t fields_;      // bit set of the enabled standard fields
    uint32_t sequence_ = 0;
};

// Base of line writers: process() turns each entry into text with
// formatEntry(), writes it to the writer and flushes, so that every entry
// reaches the writer's stream as one write.
class AbstractLogWriter : public Object, public ILogProcessor {
public:
    void AddRef() override { Object::AddRef(); }
    void Release() override { Object::Release(); }

    void process(ILogEntry* entry) override;
    virtual void flush();
    virtual String formatEntry(const ILogEntry* entry) const = 0;

protected:
    // Raises when `writer` is empty.
    explicit AbstractLogWriter(const Reference<io::Writer>& writer);

private:
    Reference<io::Writer> writer_;
};

}  // namespace log
}  // namespace qd

#endif  // QD_CLASSLIB_LOG_H
