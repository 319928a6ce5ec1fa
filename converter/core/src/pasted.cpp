/*
 * Holds pasted collections in memory and lets them be read by name as if they were files. Add
 * returns the name that serves as the path from then on; the reading methods look it up with Find
 * and turn to the file system when it is not held. One mutex guards both the held texts and the
 * count of unnamed ones.
 */
#include "caisson/pasted.h"

#include <algorithm>

#include "caisson/text_levels.h"

namespace caisson {

std::string PastedName(std::string_view bytes, int number) {
    std::string name = CollectionNote(bytes);
    // The name later passes for a path, where a slash would read as a folder.
    std::replace(name.begin(), name.end(), '/', '-');
    std::replace(name.begin(), name.end(), '\\', '-');
    return name.empty() ? "Pasted levels " + std::to_string(number) : name;
}

std::string PastedCollections::Add(std::string bytes) {
    const std::lock_guard<std::mutex> lock(mutex_);
    const bool named = !CollectionNote(bytes).empty();
    // The counter moves only for a collection without a note; the 0 is not used otherwise.
    const std::string name = PastedName(bytes, named ? 0 : ++unnamed_);
    std::string unique = name;
    // A second "Name" becomes "Name (2)", a third "Name (3)". The lock is held throughout, so no
    // other Add can take the name before emplace.
    for (int n = 2; held_.count(unique) > 0; ++n) unique = name + " (" + std::to_string(n) + ")";
    held_.emplace(unique, std::make_shared<const std::string>(std::move(bytes)));
    return unique;
}

// The shared pointer keeps the bytes alive after the lock is released, so callers parse without
// holding it.
std::shared_ptr<const std::string> PastedCollections::Find(const std::string& path) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found = held_.find(path);
    return found == held_.end() ? nullptr : found->second;
}

bool PastedCollections::Holds(const std::string& path) const {
    return Find(path) != nullptr;
}

CollectionContent PastedCollections::ReadForRun(const std::string& path, bool split) const {
    if (const auto bytes = Find(path)) return ContentOfBytes(path, *bytes, split);
    // Unqualified, this would call the member itself without end.
    return caisson::ReadForRun(path, split);
}

CollectionSummary PastedCollections::Summarise(const std::string& path) const {
    // Read as far as a preview reads a file: good for planning either mode.
    if (const auto bytes = Find(path))
        return ContentOfBytes(path, *bytes, /*split=*/true, /*keepBytes=*/false).summary;
    return SummariseCollectionFile(path);
}

CollectionPreview PastedCollections::Preview(const std::string& path) const {
    const auto bytes = Find(path);
    if (!bytes) return PreviewCollectionFile(path);
    CollectionPreview preview;
    preview.summary = ContentOfBytes(path, *bytes, /*split=*/true, /*keepBytes=*/false).summary;
    if (preview.summary.scanned) preview.levels = CollectionLevels::Scan(*bytes);
    return preview;
}

CollectionReader PastedCollections::Reader() const {
    // The reader keeps a bare this: the object must outlive it.
    return [this](const std::string& path, bool split) { return ReadForRun(path, split); };
}

}  // namespace caisson
