// How a sink host traces its items (sink_sequence.h) and tells the test
// where each thread's dump bytes are.
#ifndef ZURUREDU_SINK_TRACER_H
#define ZURUREDU_SINK_TRACER_H

#include <cstdint>
#include <cstdio>

#include "sink_sequence.h"
#include "zururedu.h"

// Each thread's dump bytes, at an address the host prints before tracing.
// Static, not on a stack: threads may still trace while the process ends.
inline unsigned char g_sinkDumpBytes[kSinkMaxThreads][kSinkLargestDump];

// Prints "buffer T ADDRESS" for threads 0 .. `threads` - 1, the address as a
// decimal number: the test writes it as the platform's C library does.
inline void PrintSinkBuffers(int threads) {
    for (int t = 0; t < threads; ++t) {
        std::printf("buffer %d %llu\n", t,
                    static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(g_sinkDumpBytes[t])));
    }
}

// The exported calls a host reaches: linked, or looked up after a load.
struct SinkCalls {
    decltype(&DebugMessage) message;
    decltype(&debug_dump_buffer) dump;
};

// Traces item `index` of `thread` at level info through `calls`.
inline void TraceSinkItem(int thread, long index, const SinkCalls& calls) {
    SinkItem item;
    SinkSequenceItemInto(thread, index, item);
    const SinkModuleName module = SinkModuleOf(thread);
    if (item.dump) {
        unsigned char* bytes = g_sinkDumpBytes[thread];
        for (uint32_t at = 0; at < item.length; ++at) bytes[at] = SinkDumpByte(thread, index, at);
        calls.dump(module.text, ZURUREDU_LEVEL_INFO, item.text, bytes, item.length, 0);
    } else {
        calls.message(module.text, ZURUREDU_LEVEL_INFO, "%s", item.text);
    }
}

// The same through the calls the host is linked with.
inline void TraceSinkItem(int thread, long index) {
    TraceSinkItem(thread, index, SinkCalls{&DebugMessage, &debug_dump_buffer});
}

#endif  // ZURUREDU_SINK_TRACER_H
