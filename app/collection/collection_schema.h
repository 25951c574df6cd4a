#pragma once

// The collection's tables, and the steps that bring a file of any earlier
// version to the current one. PRAGMA user_version says which version a file
// holds; 0 is a file nothing was written to yet.

#include <sqlite3.h>

namespace vx {

// Version 1 held the tracks, their saves and the last list; version 2 added
// the lists' visits, for the new marks; version 3 when a list's runs of new
// tracks only began; version 4 an index for each track's latest save.
// Versions up to 4 kept names in code page 936 and other texts as the bytes
// they were; version 5 keeps names in UTF-8, and addresses, links and
// identities as kept_bytes() writes them; version 6 keeps the last list's
// done and failed rows as values, not words; version 7 keeps every MP3
// address a track was resolved to, saved or not.
inline constexpr int kCollectionVersion = 7;

enum class Migration {
    done,     // the file is at kCollectionVersion now
    too_new,  // a later program wrote it: left as it is
    failed,   // the file could not be read or written
};

// Reads the version and migrates, in one transaction that waits for other
// writers, so two programs starting at once migrate once.
Migration migrate_collection(sqlite3* db);

// The first version's tables alone, for the suites that migrate from it.
bool create_version_1(sqlite3* db);

}  // namespace vx
