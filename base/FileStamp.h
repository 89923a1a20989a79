// What tells one version of the base file from another.
#pragma once

#include <QtGlobal>

// What tells one version of a file from another without reading it: a save puts a new file
// (a new file index) in place, and writing in place changes the size or the modification
// time, unless it happens within one tick of the file system's clock.
struct FileStamp {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modified = 0; // nanoseconds since the epoch

    friend bool operator==(const FileStamp &, const FileStamp &) = default;
};

// The base file as this run last read or wrote it.
struct FileFingerprint {
    FileStamp stamp;
    quint64 contentHash = 0;

    friend bool operator==(const FileFingerprint &, const FileFingerprint &) = default;
};
