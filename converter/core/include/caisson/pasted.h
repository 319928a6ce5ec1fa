#pragma once
// Collections held in memory rather than in a file: levels pasted into a
// front end. Each stands in the file list under a name of its own, its
// "Collection:" note or "Pasted levels N", which is its path there: the
// report line names it, and a run reads its bytes from here, with the same
// rules as a file of those bytes (ContentOfBytes).

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "caisson/levels.h"
#include "caisson/plan.h"

namespace caisson {

// The name of pasted bytes: their "Collection:" note, or "Pasted levels
// number" when they have none; '/' and '\' become '-', so that it never
// names a folder.
std::string PastedName(std::string_view bytes, int number);

class PastedCollections {
  public:
    // Keeps bytes as a new collection and gives its name: PastedName, the
    // unnamed ones numbered from 1, with " (2)", " (3)", ... added when a
    // collection of that name is already held.
    std::string Add(std::string bytes);

    // Whether path is the name of a collection held here.
    bool Holds(const std::string& path) const;

    // Read as a file at path would be, from memory when it is held here.
    CollectionContent ReadForRun(const std::string& path, bool split) const;
    CollectionSummary Summarise(const std::string& path) const;
    CollectionPreview Preview(const std::string& path) const;

    // ReadForRun as a Make's reader.
    CollectionReader Reader() const;

  private:
    std::shared_ptr<const std::string> Find(const std::string& path) const;

    // Any thread may read while the owner's thread adds: each collection's
    // bytes never change once held.
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<const std::string>> held_;
    int unnamed_ = 0;
};

}  // namespace caisson
