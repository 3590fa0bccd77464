#pragma once

#include "model/document.h"

namespace pdfseal {

/// What one pass over every object of every revision tells: who refers to whom, and how far the objects reach.
/// The data of streams is not read.
class ObjectSurvey {
public:
    explicit ObjectSurvey(const Document& document);

    /// The objects of the revision that refer to this number, once for each reference, whether or not an object has
    /// the number. Trailers do not count.
    std::vector<uint32_t> users_of(uint32_t number, const Revision& revision) const;

    /// The end of the last byte that belongs to a table or an object of this revision or an older one.
    int64_t reach_of(const Revision& revision) const { return m_reach[revision.index()]; }

private:
    struct Use {
        uint32_t target;
        const XRefEntry* user;

        bool operator<(const Use& other) const { return target < other.target; }
    };

    std::vector<Use> m_uses;
    std::vector<int64_t> m_reach;
};

}  // namespace pdfseal
