#pragma once

#include <string>

namespace mirewind {

// One line of the high-score table. The table is kept highest first, so an entry "comes
// before" another when its score is higher.
struct HighscoreEntry {
    std::string name;
    int score = 0;

    // Negative when this entry belongs before `other`, as the table is ordered.
    int CompareTo(const HighscoreEntry& other) const {
        return other.score < score ? -1 : (other.score > score ? 1 : 0);
    }
    bool operator<(const HighscoreEntry& other) const { return CompareTo(other) < 0; }
};

}  // namespace mirewind
