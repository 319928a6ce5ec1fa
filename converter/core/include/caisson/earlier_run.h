#pragma once
// Files of an earlier run: level texts, calculator files and the group file
// in a run's folder (cratesNN.txt, cratesNN.89y, cratesNN.9xy, crates.89g,
// crates.9xg) that this run does not write.
// Left beside the new files they read as part of the run, and a user who
// uploads the folder gets stale and duplicate levels. The front ends ask or
// warn; the core finds them and, when asked, removes them. Nothing else in
// the folder is ever touched.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "caisson/names.h"
#include "caisson/plan.h"
#include "caisson/writer.h"

namespace caisson {

// Whether name is one a run gives its files: "crates", two or three ASCII
// digits, then ".txt", ".89y" or ".9xy", exactly (case-sensitive); or the
// group file a run names by default, "crates.89g" or "crates.9xg".
bool IsRunFileName(std::string_view name);

// The names of the files a run writes (its outputs, as PlannedOutputs gives
// them and with the group file and the batch file where it makes them): what
// EarlierRunFiles takes as planned.
std::vector<std::string> PlannedFileNames(const std::vector<Output>& outputs);

// Of names (the files of a folder), those with a run's names (IsRunFileName)
// that are neither among planned nor among excluded, ordered by file number,
// then name, the group files last: the files of an earlier run, for a front end that knows the
// folder's names and which of them are listed collections.
std::vector<std::string> EarlierRunNames(std::vector<std::string> names,
                                         const std::vector<std::string>& planned,
                                         const std::vector<std::string>& excluded = {});

// EarlierRunNames of the regular files in folder, without those that are
// listed collections (collections, their paths as listed: the same file
// through links, or the same path). A symbolic link or folder of a run's name
// is not listed; a folder that cannot be read lists nothing (writing there
// will say why).
std::vector<std::string> EarlierRunFiles(const std::string& folder,
                                         const std::vector<std::string>& planned,
                                         const std::vector<std::string>& collections);

// How a file may be put away instead of deleted (the window's move to the
// desktop's trash): true when it was.
using PutAway = std::function<bool(const std::string& path)>;

// Removes each of names (as EarlierRunFiles gives them) in folder that is
// still, when its turn comes, a regular file with a run's name and none of
// the listed collections: put away when putAway is given and does it, else
// deleted, and then deleted is told its path. Throws Exception with the
// system's reason when one cannot be deleted; the ones before it are gone.
void RemoveEarlierRunFiles(const std::string& folder, const std::vector<std::string>& names,
                           const std::vector<std::string>& collections, const PutAway& putAway = {},
                           const std::function<void(const std::string& path)>& deleted = {});

// The first few of names, then " …" when there are more:
// "crates02.89y, crates03.89y, crates04.89y, …".
std::string FirstNames(const std::vector<std::string>& names, std::size_t few = 3);

// "<folder> holds 37 files of an earlier run that this run does not replace:
// crates02.89y, …"
std::string EarlierRunWarning(const std::string& folder, const std::vector<std::string>& names);

// The warning as a sentence of a question: with its full stop, or ending in
// the ellipsis of FirstNames alone.
std::string EarlierRunQuestion(const std::string& folder, const std::vector<std::string>& names);

// What becomes of the files of an earlier run, as the question about them
// offers it: put away (in the desktop's trash), kept, deleted for good, or
// the run cancelled before it writes anything.
enum class EarlierRunAnswer { PutAway, Keep, Delete, Cancel };

// The answer as its button says it: "Remove them" (to the trash), "Keep
// them", "Delete them for good", "Cancel".
std::string_view AnswerText(EarlierRunAnswer answer);

// What the question offers under its text: a detail, and the answers in the
// order of their buttons, the one to take by default first and Cancel last.
struct EarlierRunChoice {
    std::string detail;
    std::vector<EarlierRunAnswer> answers;
};

// Asked first (its text EarlierRunQuestion). With a trash, where the files
// can be put back from: "Beside the new files they would be uploaded with
// them. Remove them (to the trash), keep them, or cancel and write
// nothing?", Remove them · Keep them · Cancel. Without one the files can
// only be deleted for good, and keeping them comes first: "… Keep them,
// delete them for good (they cannot be put back), or cancel and write
// nothing?", Keep them · Delete them for good · Cancel.
EarlierRunChoice EarlierRunChoices(bool trash);

// Asked again when the trash could not take left of the count files, why
// being the reason: "The trash cannot take these files: <why>." ("the
// file" for one of one, "2 of the 4 files" for some).
std::string TrashRefusalQuestion(std::size_t left, std::size_t count, std::string_view why);

// Its detail and answers: "Nothing has been removed. " (movedNone) or "The
// others are in the trash. ", then as without a trash.
EarlierRunChoice TrashRefusalChoices(bool movedNone);

}  // namespace caisson
