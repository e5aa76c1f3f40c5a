/*
 * Wraps the platform layer's file calls and turns a status other than QD_OK into an Exception.
 * Locking, size and write calls get their file through handle(), which raises once close() has
 * run.
 */
#include "classlib/qd_io.h"

namespace qd {
namespace io {

namespace {
void Check(QDStatus status, const char* message) {
    if (status != QD_OK) throw Exception(status, message);
}
}  // namespace

FileOutputStream::FileOutputStream(const String& path, int mode) {
    if (mode != kOpenAppend) throw Exception(QD_E_FAIL, "unsupported open mode");
    // The member is set only after the open succeeded; a failed open throws from Check and leaves
    // no handle behind in the object.
    QDFileHandle file = QD_NO_FILE;
    Check(QDFileOpenAppendW(path.getData(), &file), "cannot open file");
    file_ = file;
}

FileOutputStream::~FileOutputStream() { close(); }

QDFileHandle FileOutputStream::handle() const {
    if (file_ == QD_NO_FILE) throw Exception(QD_E_FAIL, "file is closed");
    return file_;
}

void FileOutputStream::wait() { Check(QDFileLock(handle()), "cannot lock file"); }

void FileOutputStream::signal() { Check(QDFileUnlock(handle()), "cannot unlock file"); }

uint64_t FileOutputStream::getSize() {
    uint64_t size = 0;
    Check(QDFileGetSize(handle(), &size), "cannot read file size");
    return size;
}

void FileOutputStream::write(const void* bytes, uint32_t count) {
    Check(QDFileWrite(handle(), bytes, count), "cannot write file");
}

void FileOutputStream::close() {
    // Lets the destructor run after an explicit close() without closing the handle twice.
    if (file_ == QD_NO_FILE) return;
    QDFileClose(file_);
    file_ = QD_NO_FILE;
}

}  // namespace io
}  // namespace qd
