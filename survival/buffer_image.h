// A buffer file read into memory and checked before anything of it is used:
// a file from another process is read, never mapped, so that nothing done
// to the file meanwhile can fault the reader (docs/sink.md §15).
#ifndef ZURUREDU_BUFFER_IMAGE_H
#define ZURUREDU_BUFFER_IMAGE_H

#include "platform/qd_platform.h"
#include "survival/buffer_file.h"

enum class ImageStatus {
    kWellFormed,
    kNeverUsed,   // no mark: its process ended while making it
    kMalformed,   // not a buffer file of this build, or counts out of their bounds
    kUnreadable,  // a read failed, or no memory
};

struct BufferImage {
    BufferFileHeader header;
    SinkRegion* region;  // QDMemAlloc'd; FreeBufferImage
};

ImageStatus ReadBufferImage(QDFileHandle file, BufferImage* image);
void FreeBufferImage(BufferImage* image);

// The seal notes as they are now in the file.
bool ReadSealNotes(QDFileHandle file, SealNotes* notes);

#endif  // ZURUREDU_BUFFER_IMAGE_H
