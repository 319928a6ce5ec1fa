#pragma once
// Whether a path is one of a run's listed collections. Inside the core only.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "file_identity.h"

namespace caisson {

// The listed collections as they are now: a path is one of them when it
// reaches the same file (links followed) or, when neither exists, the same
// path once the links of its existing part are followed.
class ListedCollections {
  public:
    explicit ListedCollections(const std::vector<std::string>& paths) {
        identities_.reserve(paths.size());
        for (const std::string& path : paths) {
            identities_.push_back(IdentityOf(path));
            anyMissing_ = anyMissing_ || !identities_.back().exists;
        }
    }

    // The index in paths of the collection that path is, if any.
    std::optional<std::size_t> Find(const std::string& path) const {
        // A path that does not exist can be a collection only by a path that
        // does not exist either; resolving it is needed only then.
        const FileIdentity identity = IdentityOf(path, anyMissing_);
        for (std::size_t i = 0; i < identities_.size(); ++i)
            if (identities_[i] == identity) return i;
        return std::nullopt;
    }

  private:
    std::vector<FileIdentity> identities_;
    bool anyMissing_ = false;
};

}  // namespace caisson
