/*
 * Both openers build a heap-held state that stdio reaches as a cookie: reads copy bytes out of it,
 * seeks move its position, and fclose deletes it. The fault settings are consulted on each read
 * and seek, so an error surfaces through the ordinary FILE calls with errno set.
 */
#include "io/memory_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace bsq {

namespace {

struct MemoryFile {
    std::vector<std::uint8_t> copy; // empty unless the stream owns its bytes
    const std::uint8_t* data;
    long size;
    long position;
    MemoryFileFaults faults;
};

ssize_t memory_read(void* cookie, char* buffer, size_t wanted) {
    auto* file = static_cast<MemoryFile*>(cookie);
    long end = file->size;
    if (file->faults.fail_reads_at >= 0) {
        if (file->position >= file->faults.fail_reads_at) {
            errno = EIO;
            return -1;
        }
        // With fail_reads_at 10 and 16 bytes held, a read of 16 from 0 yields 10 bytes and the
        // next one fails.
        end = std::min(end, file->faults.fail_reads_at);
    }
    // A seek may have left the position past the end; returning here keeps the difference below
    // from going negative.
    if (file->position >= end) {
        return 0;
    }
    const auto count = std::min(wanted, static_cast<size_t>(end - file->position));
    std::memcpy(buffer, file->data + file->position, count);
    file->position += static_cast<long>(count);
    return static_cast<ssize_t>(count);
}

int memory_seek(void* cookie, off64_t* offset, int whence) {
    auto* file = static_cast<MemoryFile*>(cookie);
    if (file->faults.unseekable) {
        errno = ESPIPE;
        return -1;
    }
    const long base = whence == SEEK_CUR ? file->position : whence == SEEK_END ? file->size : 0;
    const long target = base + static_cast<long>(*offset);
    if (target < 0) {
        errno = EINVAL;
        return -1;
    }
    file->position = target;
    *offset = target;
    return 0;
}

int memory_close(void* cookie) {
    delete static_cast<MemoryFile*>(cookie);
    return 0;
}

std::FILE* open_stream(MemoryFile* file) {
    const cookie_io_functions_t functions{memory_read, nullptr, memory_seek, memory_close};
    std::FILE* stream = fopencookie(file, "rb", functions);
    if (stream == nullptr) {
        // No stream means no memory_close, so the state is freed here.
        delete file;
    }
    return stream;
}

} // namespace

std::FILE* open_memory_file(const std::uint8_t* data, std::size_t size, MemoryFileFaults faults) {
    return open_stream(new MemoryFile{{}, data, static_cast<long>(size), 0, faults});
}

std::FILE* open_memory_copy(const std::vector<std::uint8_t>& bytes, MemoryFileFaults faults) {
    auto* file = new MemoryFile{bytes, nullptr, static_cast<long>(bytes.size()), 0, faults};
    // The pointer is taken from the member vector, not the caller's, which may go away first.
    file->data = file->copy.data();
    return open_stream(file);
}

} // namespace bsq
