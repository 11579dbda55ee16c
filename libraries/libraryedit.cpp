// Changes of a library of either kind, each written once as the plan it
// makes from the directory it finds: add, replace, delete, rename, move.
// Each library writer carries the plan out under the library's lock.
#include "LvImagesCore.h"
#include "base/libraryplan_p.h"
#include "fileio/failure_p.h"
#include "fileio/files.h"
#include "imagelib/imagelibeditor_p.h"
#include "imagelib/imagelibformat_p.h"
#include "slidelib/slidelibeditor_p.h"
#include "slidelib/slidelibformat_p.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace lv {
inline namespace v2 {

namespace {

// Opens the library read-only and tells its kind from its content. If it cannot be opened, the
// QFileInfo checks pick the most specific reason: it is missing, it is a directory, or else Qt's
// own error string. A library of kind Neither is turned into a failure, so the writers below are
// only ever handed SlideLibrary or ImageLibrary.
[[nodiscard]] bool tellKind(const QString &library, LibraryKind *kind, QString *error)
{
    // An empty name fails here with its own reason before any QFile is made.
    if (library.isEmpty())
        return failBecause(error, QStringLiteral("no library was named"));
    QFile file(library);
    if (!file.open(QIODevice::ReadOnly)) {
        const QFileInfo info(library);
        if (!info.exists())
            return failBecause(error, QStringLiteral("it does not exist"));
        if (info.isDir())
            return failBecause(error, QStringLiteral("it is a directory, not a library"));
        return failBecause(error, QStringLiteral("it cannot be opened: %1").arg(file.errorString()));
    }
    *kind = libraryKind(file);
    if (*kind == LibraryKind::Neither)
        return failBecause(error, QStringLiteral("it is neither a slide library nor an image library"));
    return true;
}

// The names of one library and the rules its kind sets for them.
class LibraryNames
{
public:
    // Holds its own copy of the codec, so a LibraryNames outlives the ChangeOptions it was built
    // from.
    LibraryNames(LibraryKind kind, const NameCodec &codec) : m_kind(kind), m_codec(codec) {}

    // A typed name as it would be stored. A slide library stores names as the
    // build does, ASCII letters upper case.
    std::optional<QByteArray> stored(const QString &typed, QString *error) const
    {
        // The length limit and the upper-casing both come from storedEntryName below, so every
        // caller stores names by the same rule.
        return storedEntryName(m_kind, typed, m_codec, error);
    }

    // Whether a name stored already stands in the way of a new one: readers
    // of a slide library find names with ASCII letters in either case, so
    // two that differ only so could not both be found; an image library's
    // writers have always told names apart by case.
    bool taken(const QByteArray &existing, const QByteArray &name) const
    {
        // For example, "door" and "DOOR" collide in a slide library when sameName says so. In an
        // image library only byte-equal names collide.
        return m_kind == LibraryKind::SlideLibrary ? m_codec.sameName(existing, name) : existing == name;
    }

    // The first entry other than except whose name stands in the way.
    int takenBy(const LibraryListing &listing, const QByteArray &name, int except = -1) const
    {
        // Scans in directory order and returns the first hit. except lets a rename skip the entry
        // being renamed, so renaming an entry to its own name is not refused.
        for (size_t i = 0; i < listing.entries.size(); ++i)
            if (int(i) != except && taken(listing.entries[i].name, name))
                return int(i);
        return -1;
    }

    QString shown(const QByteArray &stored) const { return m_codec.display(stored); }

private:
    LibraryKind m_kind;
    NameCodec m_codec;
};

// The plan that keeps every entry where it is.
std::vector<PlannedEntry> keepingAll(const LibraryListing &listing)
{
    // Every planned entry points back through source at the listing entry of the same index, and
    // its other fields keep their defaults. Callers then change single fields, remove entries or
    // insert new ones.
    std::vector<PlannedEntry> plan(listing.entries.size());
    for (size_t i = 0; i < plan.size(); ++i)
        plan[i].source = int(i);
    return plan;
}

// A file whose whole bytes become an entry's data: never the library itself,
// and in a slide library a slide the reader accepts.
[[nodiscard]] bool checkDataFile(const QString &library, LibraryKind kind, const QString &file, QString *error)
{
    // Refuses a data file that is the library itself, which would otherwise be read into its own
    // rewrite.
    if (sameFile(file, library))
        return failBecause(error, QStringLiteral("the file %1 is the library itself").arg(file));
    QString why;
    if (kind == LibraryKind::SlideLibrary && !checkSlideFile(file, &why))
        return failBecause(error, QStringLiteral("the file %1%2").arg(file, why.mid(2)));
    // An image library takes any regular file as data. The message tells an existing non-file
    // apart from a missing path.
    if (kind == LibraryKind::ImageLibrary && !QFileInfo(file).isFile())
        return failBecause(error, QStringLiteral("the file %1 %2").arg(file, QFileInfo::exists(file)
                                                                             ? QStringLiteral("is not a file")
                                                                             : QStringLiteral("does not exist")));
    return true;
}

[[nodiscard]] bool checkImageType(LibraryKind kind, std::optional<ImageType> type, QString *error)
{
    // When no type is given, there is nothing to check here.
    if (!type)
        return true;
    // The cast to quint16 catches values outside the named enumerators before imageTypeName is
    // asked for a name.
    if (quint16(*type) > kLastImageType)
        return failBecause(error, QStringLiteral("type %1 is not 0 (bitmap), 1 (metafile) or 2 (slide)").arg(quint16(*type)));
    if (kind == LibraryKind::SlideLibrary && *type != ImageType::Slide)
        return failBecause(error, QStringLiteral("a slide library holds slides only, not a %1").arg(*imageTypeName(*type)));
    return true;
}

// Carries a plan out on a library of the kind told.
bool rewrite(const QString &library, LibraryKind kind, const ChangeOptions &options, const LibraryPlanner &planner,
             QString *error)
{
    // Any kind but SlideLibrary goes to the image writer. tellKind has already ruled out Neither
    // for every caller here.
    return kind == LibraryKind::SlideLibrary ? rewriteSlideLibrary(library, options, planner, error)
                                             : rewriteImageLibrary(library, options, planner, error);
}

// The first entry a typed selector (NAME, =NAME, #N) picks, or -1 with why.
int pickOne(const LibraryListing &listing, const QString &typed, QString *error)
{
    const std::optional<EntrySelector> selector = parseEntrySelector(typed, listing.names, error);
    if (!selector)
        return -1;
    // If several entries match, only the first of those selectLibraryEntries returns is used.
    const std::vector<int> chosen = selectLibraryEntries(listing, *selector);
    if (chosen.empty()) {
        // failBecause's result is dropped here, because this function reports failure as -1 rather
        // than false.
        failBecause(error, noSuchEntry(listing, *selector));
        return -1;
    }
    return chosen.front();
}

enum class NameMatch {
    AnyCase, // NAME as readers find it
    Exact,   // NAME as =NAME
};

// Every entry a pattern picks, or the first a NAME, =NAME or #N picks.
std::vector<int> pickSome(const LibraryListing &listing, const QString &typed, QString *error,
                          NameMatch match = NameMatch::AnyCase)
{
    std::optional<EntrySelector> selector = parseEntryPattern(typed, listing.names, error);
    if (!selector)
        return {};
    // Only a plain NAME is tightened to an exact match. Patterns, =NAME and #N are left as parsed.
    const bool madeExact = match == NameMatch::Exact && selector->kind == EntrySelector::Kind::Name;
    if (madeExact)
        selector->kind = EntrySelector::Kind::ExactName;
    std::vector<int> chosen = selectLibraryEntries(listing, *selector);
    // A person who typed "door" for "DOOR" is told why it was not found.
    if (chosen.empty())
        failBecause(error, noSuchEntry(listing, *selector)
                               + (madeExact && selector->name
                                      ? QStringLiteral(" (names must match exactly, case included)")
                                      : QString()));
    else if (selector->kind != EntrySelector::Kind::Pattern)
        chosen.resize(1);
    return chosen;
}

// lowest is 0 for add, where 0 means the end (see insertionIndex), and 1 for move.
[[nodiscard]] bool checkPosition(int position, int lowest, QString *error)
{
    if (position < lowest)
        return failBecause(error, QStringLiteral("%1 is no position: positions count from 1").arg(position));
    return true;
}

// Which of count entries are among chosen.
std::vector<bool> marked(const std::vector<int> &chosen, size_t count)
{
    // An entry picked by two patterns is marked once, so it is deleted or moved once. Indices are
    // taken to be below count.
    std::vector<bool> marks(count, false);
    for (const int index : chosen)
        marks[size_t(index)] = true;
    return marks;
}

// Where in a directory of count entries a run that should begin at position
// goes: past the end, at the end.
size_t insertionIndex(int position, size_t count)
{
    // Example with count 5: position 0 gives 5 (the end), position 2 gives index 1, and position 9
    // is clamped to 5.
    return position < 1 ? count : std::min(size_t(position - 1), count);
}

} // namespace

std::optional<QByteArray> storedEntryName(LibraryKind kind, const QString &typed, const NameCodec &names,
                                          QString *error)
{
    const bool slides = kind == LibraryKind::SlideLibrary;
    // A slide-library name may use up to kSlideLibNameSize bytes, and an image-library name one
    // byte fewer than kImageLibNameSize.
    std::optional<QByteArray> name = names.storedForm(typed, slides ? kSlideLibNameSize : kImageLibNameSize - 1, error);
    // Upper-casing happens after the length is fitted. It changes ASCII letters only, so the
    // length stays the same.
    if (name && slides)
        name = names.asciiUpper(*name);
    return name;
}

bool createLibrary(const QString &library, LibraryKind kind, const std::vector<NewLibraryEntry> &entries,
                   const ChangeOptions &options, QString *error)
{
    // Only an image library can be created from entries here. A slide library is refused, and
    // Neither falls through to the closing failure.
    switch (kind) {
    case LibraryKind::ImageLibrary:
        return createImageLibrary(library, entries, options, error);
    case LibraryKind::SlideLibrary:
        return failBecause(error, QStringLiteral("a slide library is made by building it from slide files"));
    case LibraryKind::Neither:
        break;
    }
    return failBecause(error, QStringLiteral("a library is either a slide library or an image library"));
}

bool addLibraryEntries(const QString &library, const std::vector<NewLibraryEntry> &entries, int position,
                       const ChangeOptions &options, ExistingName existing, QString *error)
{
    LibraryKind kind = LibraryKind::Neither;
    // Every check that does not need the directory runs before the rewrite: kind, position, names,
    // types and data files.
    if (!tellKind(library, &kind, error) || !checkPosition(position, 0, error))
        return false;
    if (entries.empty())
        return failBecause(error, QStringLiteral("no entry is given to add"));
    const LibraryNames names(kind, options.names);
    std::vector<QByteArray> stored;
    for (const NewLibraryEntry &entry : entries) {
        const std::optional<QByteArray> name = names.stored(entry.name, error);
        if (!name || !checkImageType(kind, entry.type, error) || !checkDataFile(library, kind, entry.file, error))
            return false;
        // New names are compared pairwise by the library's own collision rule. Two names that
        // would collide fail the whole add before anything is written.
        for (const QByteArray &earlier : stored)
            if (names.taken(earlier, *name))
                return failBecause(error, QStringLiteral("two of the entries added would be stored as \"%1\"").arg(names.shown(*name)));
        stored.push_back(*name);
    }
    // The planner runs on the directory the writer finds. Its captures are references, so it must
    // not outlive this call.
    const auto plan = [&](const LibraryListing &listing, std::vector<PlannedEntry> *planned, QString *why) {
        *planned = keepingAll(listing);
        std::vector<PlannedEntry> added;
        for (size_t i = 0; i < entries.size(); ++i) {
            PlannedEntry entry;
            entry.dataFile = entries[i].file;
            entry.type = entries[i].type;
            // stored[i] lines up with entries[i] because the check loop pushed one name per entry
            // in order.
            const int already = names.takenBy(listing, stored[i]);
            if (already < 0) {
                entry.name = stored[i];
                added.push_back(entry);
                continue;
            }
            // Under ExistingName::Refused, one name already present fails the whole plan.
            if (existing == ExistingName::Refused)
                return failBecause(why, QStringLiteral("an entry named \"%1\" is already there")
                                            .arg(names.shown(listing.entries[size_t(already)].name)));
            (*planned)[size_t(already)].dataFile = entry.dataFile;
            (*planned)[size_t(already)].type = entry.type;
        }
        // All new entries go in as one run in their given order. Because planned still has one
        // slot per existing entry, position counts among the old entries.
        planned->insert(planned->begin() + std::ptrdiff_t(insertionIndex(position, planned->size())), added.begin(),
                        added.end());
        return true;
    };
    return rewrite(library, kind, options, plan, error);
}

bool replaceLibraryEntry(const QString &library, const QString &typed, const QString &file,
                         std::optional<ImageType> type, const ChangeOptions &options, QString *error)
{
    LibraryKind kind = LibraryKind::Neither;
    // The file and type are checked once, before the writer runs. The entry is picked later, from
    // the directory the writer finds.
    if (!tellKind(library, &kind, error) || !checkImageType(kind, type, error)
        || !checkDataFile(library, kind, file, error))
        return false;
    const auto plan = [&](const LibraryListing &listing, std::vector<PlannedEntry> *planned, QString *why) {
        const int index = pickOne(listing, typed, why);
        if (index < 0)
            return false;
        *planned = keepingAll(listing);
        (*planned)[size_t(index)].dataFile = file;
        (*planned)[size_t(index)].type = type;
        return true;
    };
    return rewrite(library, kind, options, plan, error);
}

std::optional<std::vector<QByteArray>> deleteLibraryEntries(const QString &library, const QString &pattern,
                                                            const ChangeOptions &options, QString *error)
{
    // A single pattern is handled as a list of one.
    return deleteLibraryEntries(library, QStringList{pattern}, options, error);
}

std::optional<std::vector<QByteArray>> deleteLibraryEntries(const QString &library, const QStringList &patterns,
                                                            const ChangeOptions &options, QString *error)
{
    LibraryKind kind = LibraryKind::Neither;
    if (!tellKind(library, &kind, error))
        return std::nullopt;
    std::vector<QByteArray> removed;
    // An image library's entries have always been deleted by their exact
    // names, case included.
    const NameMatch match = kind == LibraryKind::ImageLibrary ? NameMatch::Exact : NameMatch::AnyCase;
    // removed is filled by the planner and returned only if the rewrite succeeds.
    const auto plan = [&](const LibraryListing &listing, std::vector<PlannedEntry> *planned, QString *why) {
        std::vector<int> chosen;
        for (const QString &pattern : patterns) {
            const std::vector<int> some = pickSome(listing, pattern, why, match);
            // Any pattern that picks nothing fails the whole deletion. pickSome has already
            // written why.
            if (some.empty())
                return false;
            chosen.insert(chosen.end(), some.begin(), some.end());
        }
        // This is reached only with an empty patterns list, since every non-empty result has been
        // appended.
        if (chosen.empty())
            return failBecause(why, QStringLiteral("no entry was named to delete"));
        const std::vector<bool> picked = marked(chosen, listing.entries.size());
        // Names are reported in directory order, not in the order the patterns were given.
        for (size_t i = 0; i < listing.entries.size(); ++i) {
            if (picked[i]) {
                removed.push_back(listing.entries[i].name);
                continue;
            }
            PlannedEntry kept;
            kept.source = int(i);
            planned->push_back(kept);
        }
        return true;
    };
    if (!rewrite(library, kind, options, plan, error))
        return std::nullopt;
    return removed;
}

bool renameLibraryEntry(const QString &library, const QString &typed, const QString &newName,
                        const ChangeOptions &options, QString *error)
{
    LibraryKind kind = LibraryKind::Neither;
    if (!tellKind(library, &kind, error))
        return false;
    const LibraryNames names(kind, options.names);
    // The new name's stored form is computed once, outside the planner.
    const std::optional<QByteArray> stored = names.stored(newName, error);
    if (!stored)
        return false;
    const auto plan = [&](const LibraryListing &listing, std::vector<PlannedEntry> *planned, QString *why) {
        const int index = pickOne(listing, typed, why);
        if (index < 0)
            return false;
        // Excluding index itself means only another entry can block the new name.
        const int other = names.takenBy(listing, *stored, index);
        if (other >= 0)
            return failBecause(why, QStringLiteral("entry #%1 is named \"%2\" already")
                                        .arg(other + 1)
                                        .arg(names.shown(listing.entries[size_t(other)].name)));
        *planned = keepingAll(listing);
        (*planned)[size_t(index)].name = *stored;
        return true;
    };
    return rewrite(library, kind, options, plan, error);
}

bool moveLibraryEntries(const QString &library, const QString &pattern, int position,
                        const ChangeOptions &options, QString *error)
{
    LibraryKind kind = LibraryKind::Neither;
    // Position 0 is refused here, unlike for add, so a move always names where its run begins.
    if (!tellKind(library, &kind, error) || !checkPosition(position, 1, error))
        return false;
    const auto plan = [&](const LibraryListing &listing, std::vector<PlannedEntry> *planned, QString *why) {
        // Moves always use any-case NAME matching, whatever the library's kind.
        const std::vector<int> chosen = pickSome(listing, pattern, why);
        if (chosen.empty())
            return false;
        const std::vector<bool> picked = marked(chosen, listing.entries.size());
        std::vector<PlannedEntry> moved;
        for (size_t i = 0; i < listing.entries.size(); ++i) {
            PlannedEntry entry;
            entry.source = int(i);
            (picked[i] ? moved : *planned).push_back(entry);
        }
        // position counts among the remaining entries. Example: with A B C D E, moving B and D to
        // 1 gives B D A C E, and moving C to 9 gives A B D E C.
        planned->insert(planned->begin() + std::ptrdiff_t(insertionIndex(position, planned->size())), moved.begin(),
                        moved.end());
        return true;
    };
    return rewrite(library, kind, options, plan, error);
}

} // namespace v2
} // namespace lv
