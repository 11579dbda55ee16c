/// \file lvcore/changes.h
/// Making and changing libraries: building slide libraries, and adding,
/// replacing, renaming, moving and deleting entries of either kind.
#ifndef LVCORE_CHANGES_H
#define LVCORE_CHANGES_H

#include "lvcore/libraries.h"

#include "lvimages_export.h"

#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class QIODevice;
class QPainter;
class QTextCodec;

namespace lv {
inline namespace v2 {

// Building slide libraries

/// One report of a build, as it happens.
/// \since 2.0 (the host's code, hostCode(), is the host interface's own)
struct BuildProgress {
    /// What a report is about.
    enum class Kind {
        Stage,   ///< A stage begins: the build, the header, the directory, ...
        Slide,   ///< A slide file is being copied into the library.
        Failed,  ///< The library could not be written; the build stops.
        Refused, ///< The request is refused (a missing file, a library too
                 ///< large); the build stops before anything is written.
        Notice,  ///< Something a person should know, and the build goes on
                 ///< (a name cut to fit); only the build with
                 ///< ChangeOptions makes these.
    };
    /// What the report is about.
    Kind kind;
    /// The text exactly as the host's progress callback receives it:
    /// translated, and after a line feed for every kind but Slide and Notice.
    QString message;
    /// For a notice, the file it is about.
    QString file;
};
/// Where a build sends its reports, as they happen; may be empty.
/// \since 1.0
using ProgressSink = std::function<void(const BuildProgress &report)>;

/// Builds the slide library at libraryPath from the slide files, in list
/// order, reporting to progress (which may be empty). The library is written
/// beside its path and put in place only when whole, so on false the file at
/// libraryPath is as it was; *error then says why, after the text of the
/// failure's report (folded into one line) when the failure made one.
/// \since 1.0
[[nodiscard]] LVIMAGES_EXPORT bool buildSlideLibrary(const QStringList &files, const QString &libraryPath,
                                                     const ProgressSink &progress, QString *error);


/// How long a change waits by default for another change of its library to
/// finish: a minute.
/// \since 2.0
constexpr std::chrono::milliseconds kDefaultLockWait{60000};

/// What a change of a library, or a build that checks what goes in, is made
/// with. Replaces the names' encoding that the changes took in 1.0, and the
/// process-wide lock wait (libraryLockWaitMilliseconds()), which is gone.
/// \since 2.0
struct ChangeOptions {
    /// The library's encoding: names typed are read in it and written in it.
    NameCodec names;
    /// How long to wait for the lock of the library while another change of
    /// it runs; none or less: one try.
    std::chrono::milliseconds lockWait = kDefaultLockWait;
};

/// As buildSlideLibrary(), with each slide stored under its file's base name
/// with its ASCII letters (and no other character) in upper case, written in
/// options.names: a name it cannot write refuses the build, and a name too
/// long for the directory is cut between characters, with a notice. This
/// build checks what goes in before anything is written, and refuses: a file
/// that does not exist, a directory, a file that cannot be read, one the slide
/// reader does not accept, the library itself among the slides, and two files
/// whose names readers would take for one (after upper-casing and cutting).
/// It takes the library's lock as a change does, waiting up to
/// options.lockWait. *error is then one line, "FILE: what is wrong", the file
/// first (the library for a failure to write it or to take its lock).
/// \since 2.0 (takes ChangeOptions in place of a NameCodec)
[[nodiscard]] LVIMAGES_EXPORT bool buildSlideLibrary(const QStringList &files, const QString &libraryPath,
                                                     const ChangeOptions &options, const ProgressSink &progress,
                                                     QString *error);

// ---------------------------------------------------------------------------
// Changing libraries of either kind
//
// Each change below works on a slide library or an image library, told from
// its content. The new library is written to a temporary file beside it and
// renamed over the old one: the library's path always holds a complete
// library, the old or the new, and a change is made whole or not at all.
// Every entry the change leaves alone keeps its bytes exactly (in a
// slide library also what a fresh build would not write: zero padding after
// a slide's end record, the terminating entry's position, bytes between the
// directory and the first slide), so that a change undone by its opposite
// gives back the original file byte for byte. A slide library written
// without a terminating entry gets one.
//
// An image library is backed up first (see imageLibraryBackupPath()) and the
// backup removed at the end; a backup left over from an interrupted change
// refuses every further change until a person has looked at it.
//
// Changes of one library exclude each other: each takes a lock beside the
// library (LIBRARY.lock, a QLockFile) and waits up to the options' lockWait
// for another change to finish. A lock whose process is gone (on this
// machine) is taken over, whatever its age; one held by a process on another
// machine is waited for. A lock still held when the wait runs out fails the
// change with its holder in the sentence, nothing written.
// An image library's backup is looked at only with the lock held, so a
// backup found then was left by a change that was interrupted.
//
// Names are typed as NameCodec::parse reads them and written in the options'
// names, the library's encoding. A new name in a slide library follows the
// build's rules: ASCII letters made upper case, cut between characters to
// the 32 bytes of the field, and refused when an entry already has it (ASCII
// letters in either case, as readers find entries). In an image library a
// name is cut to 255 bytes and refused when an entry has it exactly, case
// included. Entries are picked with NAME, =NAME or #N (EntrySelector);
// deleting and moving also take patterns (parseEntryPattern). A library that
// does not exist, is a directory or is neither kind is refused.

/// Where the backup of an image library lies while it is changed: the
/// canonical path with its suffix replaced by "bak" (or "bak" appended when
/// there is none).
/// \since 1.0
LVIMAGES_EXPORT QString imageLibraryBackupPath(const QString &library);

/// The bytes a typed name is stored as when it is new in a library of the
/// kind given (the rules above); none when it is empty or the encoding cannot
/// write it, with why in *error. Longer than what a person typed once parsed,
/// it was cut to fit.
/// \since 1.0
[[nodiscard]] LVIMAGES_EXPORT std::optional<QByteArray> storedEntryName(LibraryKind kind, const QString &typed,
                                                                        const NameCodec &names, QString *error);

/// One entry to add: the whole of file, stored under name (typed form).
/// \since 1.0
struct NewLibraryEntry {
    QString name; ///< The entry's name, typed (NameCodec::parse() reads it).
    QString file; ///< The file whose whole content the entry holds.
    /// The kind of image, for an image library; a slide library holds slides
    /// only, and refuses a file the slide reader does not accept.
    ImageType type = ImageType::Slide;
};

/// What adding does with a name an entry already has.
/// \since 1.0
enum class ExistingName {
    Refused,  ///< Adding a name an entry already has fails, nothing written.
    Replaced, ///< That entry's data is replaced, where it stands.
};

/// Writes a new library of the kind given holding entries, in order, at a
/// path where no file is: an existing file, of any kind, is never replaced
/// ("it already exists; a new library is never written over a file"). It
/// takes the lock its changes will take, so that of two creations of one
/// library the second finds the first's and refuses. Names are typed and
/// written in options.names as an image library's changes write them (cut to
/// 255 bytes); refused are no entries, an empty name, a name the encoding
/// cannot write, two entries stored under one name, an unknown image type and
/// a file that cannot be read or holds 4 GiB or more. A slide library is
/// refused: it is made from slide files by buildSlideLibrary().
/// \since 2.0 (in place of createImageLibrary())
[[nodiscard]] LVIMAGES_EXPORT bool createLibrary(const QString &library, LibraryKind kind,
                                                 const std::vector<NewLibraryEntry> &entries,
                                                 const ChangeOptions &options, QString *error);

/// Adds entries in the order given, so that the first stands at position
/// (from 1; 0, or past the end, appends them). Nothing is added unless all
/// can be: refused are no entries, a negative position, a name the encoding
/// cannot write, two entries stored under one name, a file that is the
/// library itself or is no file (in a slide library: no slide), and a name
/// an entry has already unless existing says to replace its data.
/// \since 2.0 (takes ChangeOptions in place of a NameCodec)
[[nodiscard]] LVIMAGES_EXPORT bool addLibraryEntries(const QString &library,
                                                     const std::vector<NewLibraryEntry> &entries, int position,
                                                     const ChangeOptions &options, ExistingName existing,
                                                     QString *error);
/// Replaces the data of the entry typed picks with the whole of file, keeping
/// its name and place; type, when given, becomes its image type (an image
/// library's entry keeps its own otherwise; a slide library takes slides
/// only).
/// \since 2.0 (takes ChangeOptions in place of a NameCodec)
[[nodiscard]] LVIMAGES_EXPORT bool replaceLibraryEntry(const QString &library, const QString &typed,
                                                       const QString &file, std::optional<ImageType> type,
                                                       const ChangeOptions &options, QString *error);
/// Removes every entry pattern picks (a pattern, or NAME, =NAME, \#N for the
/// first entry they pick; in an image library NAME matches exactly, case
/// included). The stored names removed, in directory order; none when
/// pattern picks nothing or the library cannot be changed, with why in
/// *error.
/// \since 2.0 (the names removed returned; takes ChangeOptions)
[[nodiscard]] LVIMAGES_EXPORT std::optional<std::vector<QByteArray>>
deleteLibraryEntries(const QString &library, const QString &pattern, const ChangeOptions &options, QString *error);
/// The same for every entry any of patterns picks, in one change: all of them
/// go, or, when one picks nothing (or none is given), none.
/// \since 2.0 (the names removed returned; takes ChangeOptions)
[[nodiscard]] LVIMAGES_EXPORT std::optional<std::vector<QByteArray>>
deleteLibraryEntries(const QString &library, const QStringList &patterns, const ChangeOptions &options,
                     QString *error);
/// Gives the entry typed picks the name newName; refused when another entry
/// has that name already (as the rules above compare names).
/// \since 2.0 (takes ChangeOptions in place of a NameCodec)
[[nodiscard]] LVIMAGES_EXPORT bool renameLibraryEntry(const QString &library, const QString &typed,
                                                      const QString &newName, const ChangeOptions &options,
                                                      QString *error);
/// Moves the entries pattern picks, in their directory order, so that the
/// first of them stands at position (from 1; past the end puts them last).
/// \since 2.0 (takes ChangeOptions in place of a NameCodec)
[[nodiscard]] LVIMAGES_EXPORT bool moveLibraryEntries(const QString &library, const QString &pattern, int position,
                                                      const ChangeOptions &options, QString *error);

} // namespace v2
} // namespace lv

#endif
