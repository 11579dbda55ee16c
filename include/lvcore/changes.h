/// \file lvcore/changes.h
/// Making and changing libraries: building slide libraries, and adding,
/// replacing, renaming, moving and deleting entries of either kind.
#ifndef LVCORE_CHANGES_H
#define LVCORE_CHANGES_H

#include "lvcore/libraries.h"

#include "lvimages_export.h"

#include <QStringList>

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
/// \since 1.0
struct BuildProgress {
    /// What a report is about.
    enum class Kind {
        Stage,   ///< A stage begins: the build, the header, the directory, ...
        Slide,   ///< A slide file is being copied into the library.
        Failed,  ///< The library could not be written; the build stops.
        Refused, ///< The request is refused (a missing file, a library too
                 ///< large); the build stops before anything is written.
        Notice,  ///< Something a person should know, and the build goes on
                 ///< (a name cut to fit); only the build with a NameCodec
                 ///< makes these.
    };
    /// What the report is about.
    Kind kind;
    /// The text exactly as the host's progress callback receives it:
    /// translated, and after a line feed for every kind but Slide and Notice.
    QString message;
    /// For a notice, the file it is about.
    QString file;
    /// The code the host's callback receives: 0 for a refusal, else 1.
    int hostCode() const { return kind == Kind::Refused ? 0 : 1; }
};
/// Where a build sends its reports, as they happen; may be empty.
/// \since 1.0
using ProgressSink = std::function<void(const BuildProgress &report)>;

/// A slide file that preparation accepted, with its size when it was examined.
/// \since 1.0
struct PreparedSlide {
    QString path;     ///< The slide file's path, as given.
    qint64 size = 0;  ///< Its size in bytes when it was examined.
};

/// The first pass: fills head and links a node behind it for every further
/// slide file that can be opened, then an all-zero terminating node, raising
/// entryCount by one per node. Nothing is read from the files. A missing file
/// is reported and stops preparation. accepted, when given, receives the files
/// that got a node, in library order, with their full sizes (a node's offset
/// holds only 32 bits). On false the nodes filled so far stay linked behind
/// head, without a terminating node, and the reason is in *error.
/// \since 1.0
LVIMAGES_EXPORT bool prepareSlideList(const QStringList &files, ImageList &head, int &entryCount,
                                      const ProgressSink &progress,
                                      std::vector<PreparedSlide> *accepted, QString *error);

/// Builds the slide library at libraryPath from the slide files, in list
/// order, reporting to progress (which may be empty). The library is written
/// beside its path and put in place only when whole, so on false the file at
/// libraryPath is as it was; *error then says why, after the text of the
/// failure's report (folded into one line) when the failure made one.
/// \since 1.0
LVIMAGES_EXPORT bool buildSlideLibrary(const QStringList &files, const QString &libraryPath,
                                       const ProgressSink &progress, QString *error);


/// As buildSlideLibrary, with each slide stored under its file's base name
/// with its ASCII letters (and no other character) in upper case, written in
/// names: a name it cannot write refuses the build, and a name too long for
/// the directory is cut between characters, with a notice. This build checks
/// what goes in before anything is written, and refuses: a file that does not
/// exist, a directory, a file that cannot be read, one the slide reader does
/// not accept, the library itself among the slides, and two files whose names
/// readers would take for one (after upper-casing and cutting). *error is
/// then one line, "FILE: what is wrong", the file first (the library for a
/// failure to write it).
/// \since 1.0
LVIMAGES_EXPORT bool buildSlideLibrary(const QStringList &files, const QString &libraryPath,
                                       const NameCodec &names, const ProgressSink &progress,
                                       QString *error);

// ---------------------------------------------------------------------------
// Changing image libraries

// Every change writes the new library to a temporary file beside it and
// renames it over the old one: the library's path always holds a complete
// library, the old or the new. A backup (see imageLibraryBackupPath) is made
// first and removed at the end; a backup left over from an interrupted change
// refuses every further change until a person has looked at it.

/// Where the backup of library lies while it is changed: the canonical path
/// with its suffix replaced by "bak" (or "bak" appended when there is none).
/// \since 1.0
LVIMAGES_EXPORT QString imageLibraryBackupPath(const QString &library);


/// Appends the whole of dataFile as an entry named name (exact, case included,
/// must be new) of the given image type.
/// \since 1.0
LVIMAGES_EXPORT bool addImageEntry(const QString &library, const QString &name, const QString &dataFile,
                                   ImageType type, QString *error);
/// Removes the first entry named name exactly, case included.
/// \since 1.0
LVIMAGES_EXPORT bool deleteImageEntry(const QString &library, const QString &name, QString *error);
/// Writes a new image library holding one entry; refuses to replace a file.
/// \since 1.0
LVIMAGES_EXPORT bool createImageLibrary(const QString &library, const QString &name, const QString &dataFile,
                                        ImageType type, QString *error);

/// The same three with the name typed as NameCodec::parse reads it and
/// written in names, the library's encoding: a name it cannot write is
/// refused, and a name longer than the field is cut between characters.
/// Deleting takes NAME and =NAME both exactly, case included, or \#N. Adding
/// takes an image library that holds no entries (its count is 0, as deleting
/// its last entry leaves it) as one to add a first entry to; the host's
/// addImageEntry above refuses it.
/// \since 1.0
LVIMAGES_EXPORT bool addImageEntry(const QString &library, const QString &typed, const NameCodec &names,
                                   const QString &dataFile, ImageType type, QString *error);
/// Removes the first entry a typed NAME, =NAME (both exactly, case
/// included) or \#N picks, in names (see the addImageEntry() above).
/// \since 1.0
LVIMAGES_EXPORT bool deleteImageEntry(const QString &library, const QString &typed, const NameCodec &names,
                                      QString *error);
/// Writes a new image library holding one entry, its name written in
/// names (see the addImageEntry() above); refuses to replace a file.
/// \since 1.0
LVIMAGES_EXPORT bool createImageLibrary(const QString &library, const QString &typed, const NameCodec &names,
                                        const QString &dataFile, ImageType type, QString *error);
/// Removes every entry whose name matches pattern (NameCodec::matchesPattern:
/// "*" and "?", ASCII letters in either case) in one rewrite; a pattern
/// without wildcards is deleteImageEntry's NAME, =NAME or \#N. For a pattern,
/// the stored names removed go to *deleted, in directory order.
/// \since 1.0
LVIMAGES_EXPORT bool deleteImageEntries(const QString &library, const QString &pattern, const NameCodec &names,
                                        std::vector<QByteArray> *deleted, QString *error);
// ---------------------------------------------------------------------------
// Changing libraries of either kind
//
// Each change below works on a slide library or an image library, told from
// its content, and is made as the image library changes above are: the new
// library is written beside the old one and renamed over it, whole or not at
// all. Every entry the change leaves alone keeps its bytes exactly (in a
// slide library also what a fresh build would not write: zero padding after
// a slide's end record, the terminating entry's position, bytes between the
// directory and the first slide), so that a change undone by its opposite
// gives back the original file byte for byte. A slide library written
// without a terminating entry gets one.
//
// Changes of one library exclude each other: each takes a lock beside the
// library (LIBRARY.lock, a QLockFile) and waits up to
// libraryLockWaitMilliseconds() for another change to finish. A lock whose
// process is gone (on this machine) is taken over, whatever its age; one
// held by a process on another machine is waited for.
// An image library's backup is looked at only with the lock held, so a
// backup found then was left by a change that was interrupted.
//
// Names are typed as NameCodec::parse reads them and written in names, the
// library's encoding. A new name in a slide library follows the build's
// rules: ASCII letters made upper case, cut between characters to the 32
// bytes of the field, and refused when an entry already has it (ASCII
// letters in either case, as readers find entries). In an image library a
// name is cut to 255 bytes and refused when an entry has it exactly, case
// included. Entries are picked with NAME, =NAME or #N (EntrySelector);
// deleting and moving also take patterns (parseEntryPattern).

/// How long a change waits for the lock of its library: 60 seconds unless set.
/// \since 1.0
LVIMAGES_EXPORT int libraryLockWaitMilliseconds();
/// Sets how long every later change of this process waits for the lock of
/// its library.
/// \since 1.0
LVIMAGES_EXPORT void setLibraryLockWaitMilliseconds(int milliseconds);

/// The bytes a typed name is stored as when it is new in a library of the
/// kind given (the rules above); none when it is empty or the encoding cannot
/// write it, with why in *error. Longer than what a person typed once parsed,
/// it was cut to fit.
/// \since 1.0
LVIMAGES_EXPORT std::optional<QByteArray> storedEntryName(LibraryKind kind, const QString &typed,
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

/// Adds entries in the order given, so that the first stands at position
/// (from 1; 0, or past the end, appends them). Nothing is added unless all
/// can be.
/// \since 1.0
LVIMAGES_EXPORT bool addLibraryEntries(const QString &library, const std::vector<NewLibraryEntry> &entries,
                                       int position, const NameCodec &names, ExistingName existing,
                                       QString *error);
/// Replaces the data of the entry typed picks with the whole of file, keeping
/// its name and place; type, when given, becomes its image type (an image
/// library's entry keeps its own otherwise).
/// \since 1.0
LVIMAGES_EXPORT bool replaceLibraryEntry(const QString &library, const QString &typed, const QString &file,
                                         std::optional<ImageType> type, const NameCodec &names,
                                         QString *error);
/// Removes every entry pattern picks (a pattern, or NAME, =NAME, \#N for the
/// first entry they pick); the stored names removed go to *deleted, in
/// directory order.
/// \since 1.0
LVIMAGES_EXPORT bool deleteLibraryEntries(const QString &library, const QString &pattern,
                                          const NameCodec &names, std::vector<QByteArray> *deleted,
                                          QString *error);
/// The same for every entry any of patterns picks, in one change: all of them
/// go, or, when one picks nothing, none.
/// \since 1.0
LVIMAGES_EXPORT bool deleteLibraryEntries(const QString &library, const QStringList &patterns,
                                          const NameCodec &names, std::vector<QByteArray> *deleted,
                                          QString *error);
/// Gives the entry typed picks the name newName.
/// \since 1.0
LVIMAGES_EXPORT bool renameLibraryEntry(const QString &library, const QString &typed, const QString &newName,
                                        const NameCodec &names, QString *error);
/// Moves the entries pattern picks, in their directory order, so that the
/// first of them stands at position (from 1; past the end puts them last).
/// \since 1.0
LVIMAGES_EXPORT bool moveLibraryEntries(const QString &library, const QString &pattern, int position,
                                        const NameCodec &names, QString *error);

} // namespace v2
} // namespace lv

#endif
