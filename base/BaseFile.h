// The base file base.txt beside the executable: its path, load and save.
#pragma once

#include "base/FileLayer.h"

#include <QString>

class BaseList;
class BaseMerge;

// How much the load asks for per read and the save hands over per write.
inline constexpr qsizetype BaseReadBlock = qsizetype(64) * 1024;
inline constexpr qsizetype BaseWriteBlock = qsizetype(64) * 1024;

// The executable's folder followed by "/base.txt", built afresh on every call: where the
// executable is now, also when its folder was renamed or moved during the run.
QString baseFilePath();

// True when `path` names a file; a folder of that name does not count.
bool baseFileExists(const QString &path);

// Loads the base file into `list`: empties entry row 1 and sets RowCount to 2, stores each
// line of the file as an entry, drops the spare last row, closes the file, then sets the
// title texts "Цвет" and "Код" and makes column 1 80 pixels wide. Returns the fingerprint of
// the bytes read. Throws IOError at the failing step, so a load that returns has succeeded
// completely. The list then keeps what was done: as created after a failure at opening;
// after a failed read, the lines read so far and one empty entry (a partly read line is
// dropped); after a failed close, all the entries; the titles stay empty and column 1 keeps
// its width in every case.
FileFingerprint loadBase(BaseList &list, const QString &path, FileLayer &files = diskFiles());

// Writes the column-1 texts of rows 1 to RowCount - 1, each followed by CR LF, as the whole
// file, and returns the new file's fingerprint. Throws IOError; the earlier file then stays
// whole.
FileFingerprint saveBase(const BaseList &list, const QString &path, FileLayer &files = diskFiles());

// Reads the file at `path` twice, through `merge` (made for `list`), and writes the merged
// entries as the whole file, this run's additions from `list`. Returns the new file's
// fingerprint; `merge` can then make `list` the merged list. Throws IOError; the earlier file
// then stays whole.
FileFingerprint saveMerged(
    BaseMerge &merge, const BaseList &list, const QString &path, FileLayer &files = diskFiles());

// The fingerprint of the whole file as it is now. Throws IOError.
FileFingerprint fingerprintOf(const QString &path, FileLayer &files = diskFiles());
