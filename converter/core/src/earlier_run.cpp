/*
 * Finds the files of earlier runs that the present run would leave in its folder, words the
 * question about them, and removes them. Names are told by their pattern alone, and a file that is
 * also a listed collection is left out. EarlierRunFiles gives the names for the question;
 * RemoveEarlierRunFiles checks each name again, since the folder may have changed while the
 * question stood.
 */
#include "caisson/earlier_run.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <tuple>

#include "caisson/names.h"
#include "caisson/sysutils.h"
#include "caisson/writer.h"
#include "file_primitives.h"
#include "listed_collections.h"

namespace caisson {

namespace {

constexpr std::string_view kExtensions[] = {".txt", TI89.extension, TI92Plus.extension};
// The group file that a run makes when no other name is asked for.
constexpr std::string_view kGroupExtensions[] = {TI89.groupExtension, TI92Plus.groupExtension};

// Unlike std::isdigit, it does not depend on the locale and takes negative char values.
bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

// The file number of a run's name, IsRunFileName(name) must hold; a group
// file comes after every numbered file.
std::size_t NumberOf(std::string_view name) {
    if (!IsAsciiDigit(name[FileNamePrefix.size()])) return static_cast<std::size_t>(-1);
    std::size_t number = 0;
    // No check of the length is needed: IsRunFileName assures an extension after the digits, and
    // its "." ends the loop.
    for (std::size_t i = FileNamePrefix.size(); IsAsciiDigit(name[i]); ++i)
        number = number * 10 + static_cast<std::size_t>(name[i] - '0');
    return number;
}

// Number first, so 12 comes before 100, which plain text order would turn round. For equal numbers
// the shorter name leads: "07" before "007".
bool ByNumberThenName(const std::string& a, const std::string& b) {
    return std::make_tuple(NumberOf(a), a.size(), std::string_view(a)) <
           std::make_tuple(NumberOf(b), b.size(), std::string_view(b));
}

}  // namespace

// A run's name is the prefix with a group extension right behind it, or the prefix, two or three
// digits and a known extension. The match is exact, case included, and nothing may follow.
bool IsRunFileName(std::string_view name) {
    if (name.substr(0, FileNamePrefix.size()) != FileNamePrefix) return false;
    const std::string_view rest = name.substr(FileNamePrefix.size());
    if (std::find(std::begin(kGroupExtensions), std::end(kGroupExtensions), rest) !=
        std::end(kGroupExtensions))
        return true;
    std::size_t digits = 0;
    while (FileNamePrefix.size() + digits < name.size() &&
           IsAsciiDigit(name[FileNamePrefix.size() + digits]))
        ++digits;
    // After the prefix, "07.txt" and "107.txt" pass; "7.txt" and "0007.txt" do not.
    if (digits < 2 || digits > 3) return false;
    const std::string_view extension = name.substr(FileNamePrefix.size() + digits);
    return std::find(std::begin(kExtensions), std::end(kExtensions), extension) !=
           std::end(kExtensions);
}

// Folders are dropped, because EarlierRunNames compares bare names within one folder.
std::vector<std::string> PlannedFileNames(const std::vector<Output>& outputs) {
    std::vector<std::string> names;
    for (const Output& output : outputs) names.push_back(ExtractFileName(output.path));
    return names;
}

std::vector<std::string> EarlierRunNames(std::vector<std::string> names,
                                         const std::vector<std::string>& planned,
                                         const std::vector<std::string>& excluded) {
    const auto among = [](const std::vector<std::string>& list, const std::string& name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    std::erase_if(names, [&](const std::string& name) {
        return !IsRunFileName(name) || among(planned, name) || among(excluded, name);
    });
    // Sorting must follow the filter: ByNumberThenName may only be given names for which
    // IsRunFileName holds.
    std::sort(names.begin(), names.end(), ByNumberThenName);
    return names;
}

std::vector<std::string> EarlierRunFiles(const std::string& folder,
                                         const std::vector<std::string>& planned,
                                         const std::vector<std::string>& collections) {
    // A folder that cannot be listed counts as one without such files.
    std::vector<std::string> found =
        EarlierRunNames(RegularFilesIn(folder).value_or(std::vector<std::string>{}), planned);
    // With nothing found, the collections need not be looked at.
    if (found.empty()) return found;
    const ListedCollections listed(collections);
    std::erase_if(found, [&](const std::string& name) {
        return listed.Find(JoinPath(folder, name)).has_value();
    });
    return found;
}

void RemoveEarlierRunFiles(const std::string& folder, const std::vector<std::string>& names,
                           const std::vector<std::string>& collections, const PutAway& putAway,
                           const std::function<void(const std::string& path)>& deleted) {
    // The collections as they are now: a name found earlier may have become
    // a link to one, or one of its names, since.
    const ListedCollections listed(collections);
    for (const std::string& name : names) {
        // The names come from the caller, so the pattern is checked again before anything is
        // removed.
        if (!IsRunFileName(name)) continue;
        const std::string path = JoinPath(folder, name);
        if (listed.Find(path)) continue;
        // Where putAway is set and takes the file, it is done with, and deleted is not told. Where
        // it gives false, the file is deleted below.
        if (putAway && IsRegularFile(path) && putAway(path)) continue;
        // Only a regular file of that name; one gone meanwhile is no error.
        const int error = RemoveRegularFile(path);
        if (error == 0 && deleted) deleted(path);
        // Any other error ends the loop at once: files already removed stay removed, and the names
        // after this one are not touched.
        if (error != 0 && error != ENOENT && error != EINVAL)
            throw Exception("Cannot remove " + path, SystemReason(error));
    }
}

// At most few names, then an ellipsis if there are more: a, b and c with few 2 give "a, b, …";
// with few 3 they give "a, b, c".
std::string FirstNames(const std::vector<std::string>& names, std::size_t few) {
    std::string text;
    for (std::size_t i = 0; i < names.size() && i < few; ++i) {
        if (i > 0) text += ", ";
        text += names[i];
    }
    if (names.size() > few) text += ", \u2026";
    return text;
}

std::string EarlierRunWarning(const std::string& folder, const std::vector<std::string>& names) {
    // The cast is needed because %lu takes an unsigned long, which std::size_t is not on every
    // platform.
    return Format("%s holds %lu %s of an earlier run that this run does not replace: %s",
                  folder.c_str(), static_cast<unsigned long>(names.size()),
                  names.size() == 1 ? "file" : "files", FirstNames(names).c_str());
}

std::string EarlierRunQuestion(const std::string& folder, const std::vector<std::string>& names) {
    std::string text = EarlierRunWarning(folder, names);
    constexpr std::string_view kEllipsis = "\u2026";
    // A list cut short already ends in an ellipsis and gets no full stop. The size is compared
    // first, since the subtraction would wrap round for a shorter text. The ellipsis is several
    // bytes long, so its size is taken from the text itself.
    if (text.size() < kEllipsis.size() ||
        text.compare(text.size() - kEllipsis.size(), kEllipsis.size(), kEllipsis) != 0)
        text += '.';
    return text;
}

// Without a default case, a compiler can warn of an answer not handled here. Cancel shares the
// return at the end.
std::string_view AnswerText(EarlierRunAnswer answer) {
    switch (answer) {
        case EarlierRunAnswer::PutAway:
            return "Remove them";
        case EarlierRunAnswer::Keep:
            return "Keep them";
        case EarlierRunAnswer::Delete:
            return "Delete them for good";
        case EarlierRunAnswer::Cancel:
            break;
    }
    return "Cancel";
}

namespace {

// Ends in a blank, as each text given to WithoutTrash must: the question is joined on directly.
constexpr std::string_view kUploadedBeside =
    "Beside the new files they would be uploaded with them. ";

// Without a trash: the files kept, deleted for good, or the run cancelled.
EarlierRunChoice WithoutTrash(std::string_view why) {
    return {std::string(why) +
                "Keep them, delete them for good (they cannot be put back), or cancel and write "
                "nothing?",
            {EarlierRunAnswer::Keep, EarlierRunAnswer::Delete, EarlierRunAnswer::Cancel}};
}

}  // namespace

// With a trash, deleting for good is not among the answers; without one, it takes the place of the
// trash.
EarlierRunChoice EarlierRunChoices(bool trash) {
    if (!trash) return WithoutTrash(kUploadedBeside);
    return {std::string(kUploadedBeside) +
                "Remove them (to the trash), keep them, or cancel and write nothing?",
            {EarlierRunAnswer::PutAway, EarlierRunAnswer::Keep, EarlierRunAnswer::Cancel}};
}

// One of one gives "the file", two of two "these files", and three of five "3 of the 5 files". The
// full stop is added here, so why comes without one.
std::string TrashRefusalQuestion(std::size_t left, std::size_t count, std::string_view why) {
    const std::string which = left == count
                                  ? (count == 1 ? "the file" : "these files")
                                  : Format("%lu of the %lu files", static_cast<unsigned long>(left),
                                           static_cast<unsigned long>(count));
    return "The trash cannot take " + which + ": " + std::string(why) + ".";
}

// Once the trash has refused, the answers are those of a folder without one. The first sentence
// tells whether some files have already gone.
EarlierRunChoice TrashRefusalChoices(bool movedNone) {
    return WithoutTrash(movedNone ? "Nothing has been removed. " : "The others are in the trash. ");
}

}  // namespace caisson
